import { useCallback, useEffect, useState } from "react";
import toast from "react-hot-toast";
import { EvalsPage } from "./EvalsNavBar";
import { evalsRequest } from "./api";
import { formatBytes, formatTime, formatUsd, plural, providerChipClass, PRUNE_MAX_AGE_DAYS } from "./format";
import { RequestTree } from "./RequestTree";
import { useLatestRequest } from "./useLatest";

export interface PromptReportEntry {
  filename: string;
  session_id: string;
  turn: number;
  provider: string;
  model: string;
  created_at: string;
  size_bytes: number;
  cost_usd?: number | null;
}

interface Usage {
  input_tokens: number;
  output_tokens: number;
  cache_read: number;
  cache_write: number;
  total_tokens: number;
  cache_hit_rate_percent: number;
  cost_usd: number | null;
}

interface ReportContent {
  provider: string;
  model: string;
  api_model_name: string;
  session_id: string;
  turn: number;
  created_at: string;
  usage?: Usage | null;
  request: unknown;
}

export interface RequestGroup {
  sessionId: string;
  provider: string;
  model: string;
  time: string;
  size: number;
  cost: number | null;
  turns: PromptReportEntry[];
}

const timeOf = (t: string) => {
  const v = Date.parse(t);
  return Number.isNaN(v) ? 0 : v;
};

/** Reports grouped into requests by session, newest request first, turns in order. */
export function groupReports(reports: PromptReportEntry[]): RequestGroup[] {
  const groups = new Map<string, RequestGroup>();
  for (const r of reports) {
    let g = groups.get(r.session_id);
    if (!g) {
      g = {
        sessionId: r.session_id,
        provider: r.provider,
        model: r.model,
        time: r.created_at,
        size: 0,
        cost: null,
        turns: [],
      };
      groups.set(r.session_id, g);
    }
    if (timeOf(r.created_at) > timeOf(g.time)) g.time = r.created_at;
    g.size += r.size_bytes || 0;
    if (typeof r.cost_usd === "number") g.cost = (g.cost ?? 0) + r.cost_usd;
    g.turns.push(r);
  }
  const list = [...groups.values()];
  for (const g of list) g.turns.sort((a, b) => a.turn - b.turn);
  return list.sort((a, b) => timeOf(b.time) - timeOf(a.time));
}

export function PromptReportsPage() {
  const [data, setData] = useState<{
    reports: PromptReportEntry[];
    total_size_bytes: number;
    reports_directory: string;
  } | null>(null);
  const [open, setOpen] = useState<string | null>(null);
  const [content, setContent] = useState<ReportContent | null>(null);
  const [loadingReport, setLoadingReport] = useState(false);
  const [raw, setRaw] = useState(false);
  const [pruning, setPruning] = useState(false);
  const latest = useLatestRequest();

  const openReport = useCallback(
    (filename: string | null) => {
      setOpen(filename);
      setContent(null);
      setRaw(false);
      if (!filename) {
        latest.cancel();
        setLoadingReport(false);
        return;
      }
      const current = latest.begin();
      setLoadingReport(true);
      evalsRequest<ReportContent>("/prompt-reports/content", { query: { filename } })
        .then((report) => {
          if (current()) setContent(report);
        })
        .catch((error) => {
          if (!current()) return;
          console.error(error instanceof Error ? error.message : error);
          toast.error("Failed to load report.");
        })
        .finally(() => {
          if (current()) setLoadingReport(false);
        });
    },
    [latest],
  );

  const load = useCallback(async () => {
    try {
      const list = await evalsRequest<{
        reports: PromptReportEntry[];
        total_size_bytes: number;
        reports_directory: string;
      }>("/prompt-reports");
      setData(list);
      return list;
    } catch {
      toast.error("Failed to load prompt reports.");
      return null;
    }
  }, []);

  useEffect(() => {
    void load().then((list) => {
      const first = list ? groupReports(list.reports)[0] : undefined;
      if (first) openReport(first.turns[0].filename);
    });
    // Opening runs once; openReport is stable.
  }, [load, openReport]);

  async function prune() {
    if (!window.confirm("Delete all reports older than 7 days? This also removes legacy run_logs artifacts."))
      return;
    setPruning(true);
    try {
      const result = await evalsRequest<{ deleted_count: number; freed_bytes: number }>(
        "/prompt-reports/prune",
        {
          method: "POST",
          body: { max_age_days: PRUNE_MAX_AGE_DAYS },
        },
      );
      toast.success(
        `Pruned ${plural(result.deleted_count, "item")}, freed ${formatBytes(result.freed_bytes)}.`,
        { duration: 8000 },
      );
      const list = await load();
      if (list && open && !list.reports.some((r) => r.filename === open)) openReport(null);
    } catch {
      toast.error("Failed to prune reports.");
    } finally {
      setPruning(false);
    }
  }

  const groups = data ? groupReports(data.reports) : [];
  const turnCount = data?.reports.length ?? 0;

  return (
    <EvalsPage title="Prompt Reports">
      <div className="mb-3 flex flex-wrap items-center gap-3 text-sm">
        <p>
          Every LLM request is captured as a JSON report when <code>PROMPT_REPORTS_ENABLED=1</code> is set.{" "}
          <code>{data?.reports_directory}</code>
        </p>
        <span>Total size on disk: {formatBytes(data?.total_size_bytes ?? 0)}</span>
        <button
          type="button"
          disabled={pruning}
          onClick={() => void prune()}
          className="rounded border px-2 py-1"
        >
          {pruning ? "Pruning…" : "Prune reports older than 7 days"}
        </button>
      </div>
      <div className="grid grid-cols-[320px_1fr] gap-4">
        <aside className="text-sm" data-testid="report-list">
          {data === null ? (
            <p>Loading…</p>
          ) : groups.length === 0 ? (
            <p>
              No reports yet. Start the backend with <code>PROMPT_REPORTS_ENABLED=1</code> and generate some
              code.
            </p>
          ) : (
            <>
              <p>
                {plural(groups.length, "request")} · {plural(turnCount, "turn")}
              </p>
              {groups.map((g) => (
                <div key={g.sessionId} className="my-2 rounded border bg-white p-2">
                  <div className="flex gap-2">
                    <span className={`rounded px-1 ${providerChipClass(g.provider)}`}>{g.provider}</span>
                    <span>{formatBytes(g.size)}</span>
                    <span title="Total cost across all turns in this request">{formatUsd(g.cost)}</span>
                  </div>
                  <div>{g.model}</div>
                  <div className="text-gray-500">{formatTime(g.time)}</div>
                  {g.turns.map((t) => (
                    <button
                      key={t.filename}
                      type="button"
                      aria-pressed={open === t.filename}
                      onClick={() => openReport(t.filename)}
                      className={`mr-1 rounded border px-1 ${open === t.filename ? "bg-blue-100" : ""}`}
                    >
                      turn {t.turn}
                    </button>
                  ))}
                </div>
              ))}
            </>
          )}
        </aside>
        <section className="rounded border bg-white p-3 text-sm" data-testid="report-detail">
          {!open ? (
            <p>Select a report to inspect the request.</p>
          ) : loadingReport ? (
            <p>Loading report…</p>
          ) : content ? (
            <>
              <div className="flex gap-2">
                <span className={`rounded px-1 ${providerChipClass(content.provider)}`}>
                  {content.provider}
                </span>
                <strong>{content.model}</strong>
              </div>
              <p className="text-gray-600">
                api:{" "}
                {[
                  content.api_model_name,
                  content.session_id,
                  content.turn,
                  formatTime(content.created_at),
                ].join(" · ")}
              </p>
              {content.usage ? (
                <dl className="my-2 grid grid-cols-4 gap-1">
                  {(
                    [
                      ["Input tokens", content.usage.input_tokens],
                      ["Output tokens", content.usage.output_tokens],
                      ["Cache read", content.usage.cache_read],
                      ["Cache write", content.usage.cache_write],
                      ["Total tokens", content.usage.total_tokens],
                      ["Cache hit rate", `${Number(content.usage.cache_hit_rate_percent ?? 0).toFixed(1)}%`],
                      [
                        "Cost",
                        content.usage.cost_usd === null || content.usage.cost_usd === undefined
                          ? "n/a"
                          : formatUsd(content.usage.cost_usd, 4),
                      ],
                    ] as Array<[string, unknown]>
                  ).map(([k, v]) => (
                    <div key={k}>
                      <dt className="text-gray-500">{k}</dt>
                      <dd>{String(v)}</dd>
                    </div>
                  ))}
                </dl>
              ) : (
                <p className="my-2">Usage unavailable for this request (turn may not have completed).</p>
              )}
              <div className="flex items-center gap-2">
                <h2 className="font-semibold">Request structure</h2>
                <button type="button" className="text-blue-700" onClick={() => setRaw((r) => !r)}>
                  {raw ? "Show tree" : "Show raw JSON"}
                </button>
              </div>
              {raw ? (
                <pre className="overflow-auto text-xs">{JSON.stringify(content.request, null, 2)}</pre>
              ) : (
                <RequestTree label="request" value={content.request} />
              )}
            </>
          ) : null}
        </section>
      </div>
    </EvalsPage>
  );
}
