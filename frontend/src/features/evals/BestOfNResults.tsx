import copy from "copy-to-clipboard";
import { resultsCsv, type results } from "./bestOfN";

/** Wins per folder and ties, with their shares; "Copy CSV" puts them on the clipboard. */
export function BestOfNResults({ r }: { r: ReturnType<typeof results> }) {
  return (
    <div className="mb-2 rounded border bg-white p-2 text-sm" data-testid="bon-results">
      <table>
        <tbody>
          {r.rows.map((row) => (
            <tr key={row.name}>
              <td className="pr-4">{row.name}</td>
              <td className="pr-4">{row.wins}</td>
              <td>{row.pct}%</td>
            </tr>
          ))}
          {r.ties > 0 && (
            <tr>
              <td className="pr-4">Ties</td>
              <td className="pr-4">{r.ties}</td>
              <td>{r.tiesPct}%</td>
            </tr>
          )}
        </tbody>
      </table>
      <button
        type="button"
        className="mt-1 rounded border px-2"
        onClick={() => void copy(resultsCsv(r)).catch(() => false)}
      >
        Copy CSV
      </button>
    </div>
  );
}
