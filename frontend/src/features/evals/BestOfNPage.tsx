import { useCallback, useEffect, useMemo, useState } from "react";
import { EvalsPage, SandboxedFrame } from "./EvalsNavBar";
import { evalsRequest } from "./api";
import { BestOfNResults } from "./BestOfNResults";
import { FullScreenOutput } from "./FullScreenOutput";
import { filtered, neighbours, position, results, type Vote } from "./bestOfN";

interface Folder {
  name: string;
  path: string;
}
interface Data {
  evals: Array<{ input: string; outputs: string[] }>;
  folder_names: string[];
}

// Vote keys must not fire while the user types in or works a form control. A button is left
// out: a clicked vote or tab button keeps the focus, and the keys must go on working after it.
const inFormControl = (target: EventTarget | null) =>
  target instanceof HTMLElement &&
  (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));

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
  const [fullScreen, setFullScreen] = useState(false);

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
      if (e.ctrlKey || e.metaKey || e.altKey || inFormControl(e.target)) return;
      const step = (d: number) => {
        const to = neighbours(kept, current)[d < 0 ? "previous" : "next"];
        if (to !== undefined) setCurrent(to);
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
  const { previous, next } = neighbours(kept, current);
  return (
    <EvalsPage title="Best of N">
      <div className="mb-2 flex flex-wrap items-center gap-2 text-sm">
        <button type="button" className="rounded border px-2" onClick={() => setData(null)}>
          Back to setup
        </button>
        <button
          type="button"
          aria-label="Previous comparison"
          className="rounded border px-2 disabled:opacity-40"
          disabled={previous === undefined}
          onClick={() => previous !== undefined && setCurrent(previous)}
        >
          ←
        </button>
        <select
          aria-label="Comparison"
          className="rounded border p-1"
          value={kept.includes(current) ? String(current) : ""}
          onChange={(e) => e.target.value && setCurrent(Number(e.target.value))}
        >
          {!kept.includes(current) && <option value="">—</option>}
          {kept.map((i) => (
            <option key={i} value={i}>
              Comparison {i + 1}
              {votes[i] !== undefined ? " ✓" : ""}
            </option>
          ))}
        </select>
        <button
          type="button"
          aria-label="Next comparison"
          className="rounded border px-2 disabled:opacity-40"
          disabled={next === undefined}
          onClick={() => next !== undefined && setCurrent(next)}
        >
          →
        </button>
        <span data-testid="bon-position">{position(kept, current, filter)}</span>
        <span className="flex items-center gap-1">
          Progress
          <span className="inline-block h-2 w-24 rounded bg-gray-200">
            <span className="block h-2 rounded bg-blue-600" style={{ width: `${votedShare}%` }} />
          </span>
          {votedShare}%
        </span>
        <button type="button" className="rounded border px-2" onClick={() => setShowResults((s) => !s)}>
          Results
        </button>
        <select
          aria-label="Filter"
          className="rounded border p-1"
          value={String(filter)}
          onChange={(e) => {
            const f =
              e.target.value === "all" || e.target.value === "tie" ? e.target.value : Number(e.target.value);
            setFilter(f);
            const matching = filtered(votes, f);
            if (matching.length && !matching.includes(current)) setCurrent(matching[0]);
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
      {showResults && <BestOfNResults r={r} />}
      {item && (
        <div className="grid grid-cols-[300px_1fr] gap-4">
          <div>
            <h2 className="font-semibold">Reference Image</h2>
            <img src={item.input} alt="Reference" className="max-w-full" />
          </div>
          <div>
            <div className="mb-2 flex flex-wrap gap-2 text-sm" role="tablist" aria-label="Outputs">
              {data.folder_names.map((n, i) => (
                <span key={n} className={`rounded border px-2 ${output === i ? "bg-blue-50" : ""}`}>
                  <button type="button" role="tab" aria-selected={output === i} onClick={() => setOutput(i)}>
                    {n} ({i + 1})
                  </button>{" "}
                  <button type="button" aria-label={`Vote for ${n}`} onClick={() => vote(i)}>
                    {votes[current] === i ? "✓" : "Vote"}
                  </button>
                </span>
              ))}
              <button type="button" onClick={() => vote("tie")}>
                {votes[current] === "tie" ? "Tie ✓" : "Tie (T)"}
              </button>
            </div>
            <div className="flex items-center gap-2">
              <h3 className="text-sm font-medium">
                {data.folder_names[output]} Output {votes[current] === output && "✓ Winner"}
              </h3>
              <button
                type="button"
                className="ml-auto rounded border px-2 text-sm"
                onClick={() => setFullScreen(true)}
              >
                Full Screen
              </button>
            </div>
            <SandboxedFrame title={`${data.folder_names[output]} Output`} html={item.outputs[output] ?? ""} />
          </div>
        </div>
      )}
      <FullScreenOutput
        name={fullScreen && item ? data.folder_names[output] : null}
        html={item?.outputs[output] ?? ""}
        onClose={() => setFullScreen(false)}
      />
    </EvalsPage>
  );
}
