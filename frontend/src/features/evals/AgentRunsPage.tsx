import { useCallback, useEffect, useRef, useState } from "react";
import toast from "react-hot-toast";
import { useSearchParams } from "react-router-dom";
import { EvalsPage, SandboxedFrame } from "./EvalsNavBar";
import { enc, evalsRequest, runOutputUrl } from "./api";
import {
  formatBytes,
  formatDuration,
  formatTime,
  formatUsd,
  plural,
  providerChipClass,
  PRUNE_MAX_AGE_DAYS,
} from "./format";
import { RunTimeline } from "./RunTimeline";
import type { Expansion, RunEvent } from "./timeline";
import { useLatestRequest } from "./useLatest";

export interface AgentRunEntry {
  run_id: string;
  generation_id: string;
  entry_point: string;
  variant_index: number;
  model: string | null;
  status: string;
  created_at: string;
  total_cost_usd: number | null;
  total_duration_ms: number | null;
}

interface RunDetail {
  run: AgentRunEntry & Record<string, unknown>;
  events: RunEvent[];
}

const timeOf = (t: string) => {
  const v = Date.parse(t);
  return Number.isNaN(v) ? 0 : v;
};

export function groupRuns(runs: AgentRunEntry[]) {
  const groups = new Map<
    string,
    { id: string; entryPoint: string; time: string; cost: number | null; runs: AgentRunEntry[] }
  >();
  for (const r of runs) {
    let g = groups.get(r.generation_id);
    if (!g) {
      g = { id: r.generation_id, entryPoint: r.entry_point, time: r.created_at, cost: null, runs: [] };
      groups.set(r.generation_id, g);
    }
    if (timeOf(r.created_at) > timeOf(g.time)) g.time = r.created_at;
    if (typeof r.total_cost_usd === "number") g.cost = (g.cost ?? 0) + r.total_cost_usd;
    g.runs.push(r);
  }
  const list = [...groups.values()];
  for (const g of list) g.runs.sort((a, b) => a.variant_index - b.variant_index);
  return list.sort((a, b) => timeOf(b.time) - timeOf(a.time));
}

function statusDot(status: string) {
  if (status === "completed") return "bg-green-500";
  if (status === "failed") return "bg-red-500";
  return "bg-amber-400 animate-pulse";
}

type Tab = "timeline" | "output" | "raw events";

export function AgentRunsPage() {
  const [params, setParams] = useSearchParams();
  const [data, setData] = useState<{
    runs: AgentRunEntry[];
    total_size_bytes: number;
    runs_directory: string;
  } | null>(null);
  const [openId, setOpenId] = useState<string | null>(null);
  const [detail, setDetail] = useState<RunDetail | null>(null);
  const [loadingRun, setLoadingRun] = useState(false);
  const [tab, setTab] = useState<Tab>("timeline");
  const [view, setView] = useState<"readable" | "raw">("readable");
  const [expansion, setExpansion] = useState<Expansion>("best");
  const [epoch, setEpoch] = useState(0);
  const [deltas, setDeltas] = useState(false);
  const [pruning, setPruning] = useState(false);
  const latest = useLatestRequest();
  const initialRun = useRef(params.get("run"));

  const fetchRun = useCallback(
    (id: string, withDeltas: boolean) => {
      const current = latest.begin();
      setDetail(null);
      setLoadingRun(true);
      evalsRequest<RunDetail>(`/agent-runs/${enc(id)}`, {
        query: { include_stream_deltas: withDeltas ? "true" : "false" },
      })
        .then((d) => {
          if (current()) setDetail(d);
        })
        .catch((error) => {
          if (!current()) return;
          console.error(error instanceof Error ? error.message : error);
          toast.error("Failed to load run.");
        })
        .finally(() => {
          if (current()) setLoadingRun(false);
        });
    },
    [latest],
  );

  const openRun = useCallback(
    (id: string | null) => {
      setOpenId(id);
      if (!id) {
        latest.cancel();
        setDetail(null);
        setLoadingRun(false);
        return;
      }
      setParams({ run: id }, { replace: true });
      setTab("timeline");
      setExpansion("best");
      setDeltas(false);
      fetchRun(id, false);
    },
    [fetchRun, latest, setParams],
  );

  const load = useCallback(async () => {
    try {
      const list = await evalsRequest<{
        runs: AgentRunEntry[];
        total_size_bytes: number;
        runs_directory: string;
      }>("/agent-runs");
      setData(list);
      return list;
    } catch {
      toast.error("Failed to load agent runs.");
      return null;
    }
  }, []);

  const started = useRef(false);
  useEffect(() => {
    // Once: openRun changes whenever the address does, and must not reopen the first run.
    if (started.current) return;
    started.current = true;
    const wanted = initialRun.current;
    if (wanted) openRun(wanted);
    void load().then((list) => {
      if (!wanted && list) {
        const first = groupRuns(list.runs)[0]?.runs[0];
        if (first) openRun(first.run_id);
      }
    });
  }, [load, openRun]);

  async function prune() {
    if (!window.confirm("Delete all recorded runs older than 7 days?")) return;
    setPruning(true);
    try {
      const result = await evalsRequest<{ deleted_count: number; freed_bytes: number }>("/agent-runs/prune", {
        method: "POST",
        body: { max_age_days: PRUNE_MAX_AGE_DAYS },
      });
      toast.success(
        `Pruned ${plural(result.deleted_count, "run")}, freed ${formatBytes(result.freed_bytes)}.`,
        { duration: 8000 },
      );
      const list = await load();
      if (list && openId && !list.runs.some((r) => r.run_id === openId)) openRun(null);
    } catch {
      toast.error("Failed to prune runs.");
    } finally {
      setPruning(false);
    }
  }

  const groups = data ? groupRuns(data.runs) : [];
  const run = detail?.run;
  const metrics: Array<[string, string]> = run
    ? [
        ["cost", `${formatUsd(run.total_cost_usd)}${run.has_unpriced_calls ? "*" : ""}`],
        ["total", formatDuration(run.total_duration_ms)],
        ["llm", formatDuration(run.llm_time_ms as number)],
        ["tools", formatDuration(run.tool_time_ms as number)],
        ["llm calls", String(run.num_llm_calls ?? "—")],
        ["tool calls", String(run.num_tool_calls ?? "—")],
        ["in", String(run.input_tokens ?? "—")],
        ["out", String(run.output_tokens ?? "—")],
        ["cache read", String(run.cache_read_tokens ?? "—")],
        ["total tok", String(run.total_tokens ?? "—")],
      ]
    : [];

  return (
    <EvalsPage title="Agent Runs">
      <div className="grid grid-cols-[320px_minmax(0,1fr)] gap-4 text-sm">
        <aside data-testid="run-list">
          <div className="mb-2 flex flex-wrap items-center gap-2">
            <code className="text-xs">{data?.runs_directory}</code>
            <span>{formatBytes(data?.total_size_bytes ?? 0)}</span>
            <button
              type="button"
              disabled={pruning}
              onClick={() => void prune()}
              className="rounded border px-2"
            >
              {pruning ? "Pruning…" : "Prune >7d"}
            </button>
          </div>
          {data === null ? (
            <p>Loading…</p>
          ) : groups.length === 0 ? (
            <p>
              No runs yet. Start the backend with <code>PROMPT_REPORTS_ENABLED=1</code> and generate some
              code.
            </p>
          ) : (
            <>
              <p>
                {plural(groups.length, "generation")} · {plural(data.runs.length, "run")}
              </p>
              {groups.map((g) => (
                <div key={g.id} className="my-2 rounded border bg-white p-2">
                  <div className="flex gap-2">
                    <span>{g.entryPoint}</span>
                    <span className="text-gray-500">{formatTime(g.time)}</span>
                    <span title="Total cost across all variants">{formatUsd(g.cost)}</span>
                  </div>
                  {g.runs.map((r) => (
                    <div
                      key={r.run_id}
                      className={`flex items-center gap-2 ${openId === r.run_id ? "bg-blue-50" : ""}`}
                    >
                      <button
                        type="button"
                        className="flex flex-1 items-center gap-2 text-left"
                        onClick={() => openRun(r.run_id)}
                        data-run={r.run_id}
                      >
                        <span
                          className={`inline-block h-2 w-2 rounded-full ${statusDot(r.status)}`}
                          title={r.status}
                        />
                        <span>v{r.variant_index}</span>
                        <span>{r.model ?? "unknown"}</span>
                        <span>{formatDuration(r.total_duration_ms)}</span>
                      </button>
                      <a
                        href={runOutputUrl(r.run_id)}
                        target="_blank"
                        rel="noopener noreferrer"
                        title="Open captured HTML in a new tab"
                      >
                        ↗
                      </a>
                    </div>
                  ))}
                </div>
              ))}
            </>
          )}
        </aside>
        <section
          className="min-w-0 rounded border bg-white p-3 [overflow-wrap:anywhere]"
          data-testid="run-detail"
        >
          {!openId ? (
            <p>Select a run to inspect it.</p>
          ) : loadingRun ? (
            <p>Loading run…</p>
          ) : run && detail ? (
            <>
              <div className="flex items-center gap-2">
                <span className={`rounded px-1 ${providerChipClass(run.provider as string)}`}>
                  {String(run.provider ?? "")}
                </span>
                <strong data-testid="run-model">{run.model}</strong>
                <span>
                  {[run.stack, run.generation_type, `v${run.variant_index}`, formatTime(run.created_at)].join(
                    " · ",
                  )}
                </span>
                <a
                  href={runOutputUrl(run.run_id)}
                  target="_blank"
                  rel="noopener noreferrer"
                  className="ml-auto text-blue-700"
                >
                  Open HTML
                </a>
              </div>
              {run.status === "failed" && <p className="text-red-700">{String(run.error || "Run failed")}</p>}
              <div className="my-2 flex flex-wrap gap-3" data-testid="run-metrics">
                {metrics.map(([k, v]) => (
                  <span
                    key={k}
                    title={
                      k === "cost" && run.has_unpriced_calls
                        ? "* some calls had no pricing entry; the true cost is higher"
                        : undefined
                    }
                  >
                    <span className="text-gray-500">{k}</span> {v}
                  </span>
                ))}
              </div>
              <div className="mb-2 flex gap-2" role="tablist">
                {(["timeline", "output", "raw events"] as Tab[]).map((t) => (
                  <button
                    key={t}
                    type="button"
                    role="tab"
                    aria-selected={tab === t}
                    onClick={() => setTab(t)}
                    className={tab === t ? "font-bold" : ""}
                  >
                    {t[0].toUpperCase() + t.slice(1)}
                  </button>
                ))}
                <label className="ml-auto">
                  <input
                    type="checkbox"
                    checked={deltas}
                    onChange={(e) => {
                      setDeltas(e.target.checked);
                      fetchRun(run.run_id, e.target.checked);
                    }}
                  />{" "}
                  stream deltas
                </label>
              </div>
              {tab === "timeline" && (
                <>
                  <div className="mb-2 flex gap-2 text-xs">
                    {(["readable", "raw"] as const).map((v) => (
                      <button
                        key={v}
                        type="button"
                        aria-pressed={view === v}
                        onClick={() => setView(v)}
                        className={view === v ? "font-bold" : ""}
                      >
                        {v}
                      </button>
                    ))}
                    <span>|</span>
                    {(
                      [
                        ["expanded", "Expanded", undefined],
                        ["best", "Best", "Everything open except create_file / edit_file"],
                        ["collapsed", "Collapsed", undefined],
                      ] as Array<[Expansion, string, string | undefined]>
                    ).map(([value, label, hint]) => (
                      <button
                        key={value}
                        type="button"
                        title={hint}
                        aria-pressed={expansion === value}
                        onClick={() => {
                          setExpansion(value);
                          setEpoch((n) => n + 1);
                        }}
                        className={expansion === value ? "font-bold" : ""}
                      >
                        {label}
                      </button>
                    ))}
                  </div>
                  <RunTimeline events={detail.events} view={view} expansion={expansion} epoch={epoch} />
                </>
              )}
              {tab === "output" && (
                <SandboxedFrame title="Captured final output" src={runOutputUrl(run.run_id)} />
              )}
              {tab === "raw events" && (
                <pre className="overflow-auto text-xs">{JSON.stringify(detail.events, null, 2)}</pre>
              )}
            </>
          ) : null}
        </section>
      </div>
    </EvalsPage>
  );
}
