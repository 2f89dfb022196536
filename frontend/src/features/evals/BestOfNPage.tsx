import { useCallback, useEffect, useMemo, useState } from "react";
import { EvalsPage, SandboxedFrame } from "./EvalsNavBar";
import { evalsRequest } from "./api";
import { filtered, position, results, type Vote } from "./bestOfN";

interface Folder {
  name: string;
  path: string;
}
interface Data {
  evals: Array<{ input: string; outputs: string[] }>;
  folder_names: string[];
}

// Vote keys must not fire while the user types in or works a form control.
const inFormControl = (target: EventTarget | null) =>
  target instanceof HTMLElement &&
  (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT", "BUTTON"].includes(target.tagName));

export function BestOfNPage() {
  const [folders, setFolders] = useState<Folder[]>([]);
  const [slots, setSlots] = useState<string[]>([""]);
  const [loading, setLoading] = useState(false);
  const [data, setData] = useState<Data | null>(null);
  const [current, setCurrent] = useState(0);
  const [output, setOutput] = useState(0);
  const [votes, setVotes] = useState<Vote[]>([]);
  const [filter, setFilter] = useState<"all" | "tie" | number>("all");
  const [showResults, setShowResults] = useState(false);

  const loadFolders = useCallback(() => {
    evalsRequest<Folder[]>("/output_folders")
      .then((f) => setFolders(f ?? []))
      .catch((e) => console.error("Failed to load output folders", e));
  }, []);
  useEffect(loadFolders, [loadFolders]);

  async function start() {
    if (slots.some((s) => !s)) {
      window.alert("Please select all folder paths");
      return;
    }
    setLoading(true);
    try {
      const query = Object.fromEntries(slots.map((p, i) => [`folder${i + 1}`, p]));
      const d = await evalsRequest<Data>("/best-of-n-evals", { query });
      setData(d);
      setVotes(d.evals.map(() => undefined));
      setCurrent(0);
      setOutput(0);
      setFilter("all");
    } catch {
      window.alert("Error loading evals. Please check the folder paths and try again.");
    } finally {
      setLoading(false);
    }
  }

  const count = data?.folder_names.length ?? 0;
  const kept = useMemo(() => (data ? filtered(votes, filter) : []), [data, votes, filter]);
  const vote = useCallback(
    (v: Vote) => setVotes((old) => old.map((x, i) => (i === current ? v : x))),
    [current],
  );

  useEffect(() => {
    if (!data) return;
    const onKey = (e: KeyboardEvent) => {
      if (inFormControl(e.target)) return;
      const step = (d: number) => {
        const at = kept.indexOf(current);
        const next = kept[at + d];
        if (next !== undefined) setCurrent(next);
      };
      if (e.key === "ArrowLeft") setOutput((o) => (o - 1 + count) % count);
      else if (e.key === "ArrowRight" || e.key === "Tab") setOutput((o) => (o + 1) % count);
      else if (e.key === "ArrowUp") step(-1);
      else if (e.key === "ArrowDown") step(1);
      else if (e.key.toLowerCase() === "t" && !e.shiftKey) vote("tie");
      else if (/^Digit[1-9]$/.test(e.code)) {
        const n = Number(e.code.slice(5)) - 1;
        if (n >= count) return;
        if (e.shiftKey) setOutput(n);
        else vote(n);
      } else return;
      e.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [data, count, current, kept, vote]);

  if (!data) {
    return (
      <EvalsPage title="Best of N">
        <section className="rounded border bg-white p-3 text-sm">
          <h2 className="mb-2 font-semibold">Configure Model Comparison</h2>
          {slots.map((value, i) => (
            <div key={i} className="mb-2 flex items-center gap-2">
              <label>
                Model {i + 1}{" "}
                <select
                  className="rounded border p-1"
                  value={value}
                  onChange={(e) => setSlots((s) => s.map((x, j) => (j === i ? e.target.value : x)))}
                >
                  <option value="">Select a folder...</option>
                  {folders.map((f) => (
                    <option key={f.path} value={f.path}>
                      {f.name}
                    </option>
                  ))}
                </select>
              </label>
              {i > 0 && (
                <button
                  type="button"
                  title="Remove model"
                  onClick={() => setSlots((s) => s.filter((_, j) => j !== i))}
                >
                  ×
                </button>
              )}
            </div>
          ))}
          <div className="flex gap-2">
            <button type="button" onClick={() => setSlots((s) => [...s, ""])} className="rounded border px-2">
              Add Model
            </button>
            <button
              type="button"
              title="Refresh folder list"
              onClick={loadFolders}
              className="rounded border px-2"
            >
              Refresh
            </button>
            <button
              type="button"
              disabled={loading || slots.some((s) => !s)}
              onClick={() => void start()}
              className="rounded bg-blue-600 px-3 text-white disabled:opacity-50"
            >
              {loading ? "Loading..." : "Start Comparison"}
            </button>
          </div>
        </section>
      </EvalsPage>
    );
  }

  const item = data.evals[current];
  const r = results(votes, data.folder_names);
  const votedShare = data.evals.length ? Math.round((r.voted / data.evals.length) * 100) : 0;
  return (
    <EvalsPage title="Best of N">
      <div className="mb-2 flex flex-wrap items-center gap-2 text-sm">
        <button type="button" onClick={() => setData(null)}>
          Back to setup
        </button>
        <span data-testid="bon-position">{position(kept, current, filter)}</span>
        <span>Progress {votedShare}%</span>
        <button type="button" onClick={() => setShowResults((s) => !s)}>
          Results
        </button>
        <select
          aria-label="Filter"
          value={String(filter)}
          onChange={(e) => {
            const f =
              e.target.value === "all" || e.target.value === "tie" ? e.target.value : Number(e.target.value);
            setFilter(f);
            const next = filtered(votes, f);
            if (next.length && !next.includes(current)) setCurrent(next[0]);
          }}
        >
          <option value="all">All Comparisons</option>
          {data.folder_names.map((n, i) => (
            <option key={n} value={i}>
              {n} Wins
            </option>
          ))}
          <option value="tie">Ties</option>
        </select>
        <span className="text-gray-500">↑↓ nav | ←→ switch | 1-{count} vote | T tie</span>
      </div>
      {showResults && (
        <table className="mb-2 text-sm" data-testid="bon-results">
          <tbody>
            {r.rows.map((row) => (
              <tr key={row.name}>
                <td>{row.name}</td>
                <td>{row.wins}</td>
                <td>{row.pct}%</td>
              </tr>
            ))}
            {r.ties > 0 && (
              <tr>
                <td>Ties</td>
                <td>{r.ties}</td>
                <td>{r.tiesPct}%</td>
              </tr>
            )}
          </tbody>
        </table>
      )}
      {item && (
        <div className="grid grid-cols-[300px_1fr] gap-4">
          <div>
            <h2 className="font-semibold">Reference Image</h2>
            <img src={item.input} alt="Reference" className="max-w-full" />
          </div>
          <div>
            <div className="mb-2 flex flex-wrap gap-2 text-sm">
              {data.folder_names.map((n, i) => (
                <span key={n} className={`rounded border px-2 ${output === i ? "bg-blue-50" : ""}`}>
                  <button type="button" onClick={() => setOutput(i)}>
                    {n} ({i + 1})
                  </button>{" "}
                  <button type="button" onClick={() => vote(i)}>
                    {votes[current] === i ? "✓" : "Vote"}
                  </button>
                </span>
              ))}
              <button type="button" onClick={() => vote("tie")}>
                {votes[current] === "tie" ? "Tie ✓" : "Tie (T)"}
              </button>
            </div>
            <h3 className="text-sm font-medium">
              {data.folder_names[output]} Output {votes[current] === output && "✓ Winner"}
            </h3>
            <SandboxedFrame title={`${data.folder_names[output]} Output`} html={item.outputs[output] ?? ""} />
          </div>
        </div>
      )}
    </EvalsPage>
  );
}
