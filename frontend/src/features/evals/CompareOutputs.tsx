import { Link } from "react-router-dom";
import { paths } from "@/shared/paths";
import { SandboxedFrame } from "./EvalsNavBar";
import { assetUrl, enc, runOutputUrl } from "./api";
import { chipLabel, type CompareImage } from "./compareModel";
import { formatDuration, formatUsd } from "./format";

export const CHIP_COLOURS = [
  "bg-blue-600",
  "bg-emerald-600",
  "bg-orange-500",
  "bg-purple-600",
  "bg-pink-600",
  "bg-teal-600",
  "bg-amber-600",
  "bg-indigo-600",
];

/**
 * One image's source and outputs. Every output frame stays loaded so flipping is instant; only the
 * chosen one is visible.
 */
export function CompareOutputs({
  image,
  shown,
  colourOf,
  onShow,
}: {
  image: CompareImage;
  shown: number;
  colourOf: (model: string) => string;
  onShow: (shown: number) => void;
}) {
  const { row, outputs } = image;
  const chosen = shown > 0 ? outputs[shown - 1] : undefined;
  const tab = (active: boolean) =>
    `rounded px-2 py-1 text-xs ${active ? "ring-2 ring-gray-900" : "opacity-70 hover:opacity-100"}`;
  return (
    <div>
      <div className="mb-2 flex flex-wrap items-center gap-2" role="tablist" aria-label="Outputs">
        <button
          type="button"
          role="tab"
          aria-selected={shown === 0}
          className={`${tab(shown === 0)} bg-gray-200`}
          onClick={() => onShow(0)}
        >
          {row.image_url ? "Source" : "Brief"}
        </button>
        {outputs.map((o, i) => (
          <button
            key={o.model}
            type="button"
            role="tab"
            aria-selected={shown === i + 1}
            className={`${tab(shown === i + 1)} ${colourOf(o.model)} text-white`}
            onClick={() => onShow(i + 1)}
          >
            {chipLabel(o.model)} · {formatDuration(o.run.total_duration_ms)} ·{" "}
            {formatUsd(o.run.total_cost_usd)}
          </button>
        ))}
        {chosen && (
          <span className="ml-auto flex gap-3 text-sm">
            <Link className="text-blue-700" to={`${paths.evalsAgentRuns}?run=${enc(chosen.run.run_id)}`}>
              Run details
            </Link>
            <a
              className="text-blue-700"
              href={runOutputUrl(chosen.run.run_id)}
              target="_blank"
              rel="noopener noreferrer"
            >
              Open in new tab
            </a>
          </span>
        )}
      </div>
      <div hidden={shown !== 0} data-testid="compare-source">
        {row.image_url ? (
          <img src={assetUrl(row.image_url)} alt={row.filename} className="w-full rounded border bg-white" />
        ) : (
          <div className="rounded border bg-white p-4">
            <h3 className="text-xs font-semibold uppercase text-gray-500">Brief</h3>
            <p className="font-medium">{row.title || row.filename}</p>
            <p className="whitespace-pre-wrap text-sm">{row.brief}</p>
          </div>
        )}
      </div>
      {outputs.map((o, i) => (
        <div key={`${row.filename}\n${o.model}`} hidden={shown !== i + 1}>
          <SandboxedFrame
            title={`${chipLabel(o.model)} output`}
            src={runOutputUrl(o.run.run_id)}
            className="h-[70vh] w-full rounded border bg-white"
          />
        </div>
      ))}
    </div>
  );
}
