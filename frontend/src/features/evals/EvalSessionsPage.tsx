import { useCallback, useEffect, useRef, useState } from "react";
import toast from "react-hot-toast";
import { useNavigate } from "react-router-dom";
import { paths } from "@/shared/paths";
import { EvalsPage, RetryNotice } from "./EvalsNavBar";
import { assetUrl, enc, evalsRequest, runOutputUrl, type EvalSession, type EvalSetEntry } from "./api";
import { formatDuration, formatTime, formatUsd, plural } from "./format";
import { MatrixNotices } from "./MatrixNotices";
import { moveColumn, sortRows, type Matrix, type MatrixRun } from "./sessionModel";
import { useLatestRequest } from "./useLatest";

const RETRY_MS = 2500;
const REFRESH_MS = 10000;

function dot(run: MatrixRun) {
  if (run.is_stale) return "bg-gray-400";
  if (run.status === "completed") return "bg-green-500";
  if (run.status === "failed") return "bg-red-500";
  return "bg-amber-400 animate-pulse";
}

function NoteEditor({
  model,
  note,
  onSave,
}: {
  model: string;
  note: string;
  onSave: (model: string, text: string) => void;
}) {
  const [editing, setEditing] = useState<string | null>(null);
  const done = useRef(false);
  if (editing === null) {
    return (
      <button
        type="button"
        className={`block text-left text-xs ${note ? "text-gray-700" : "text-gray-400 opacity-0 group-hover:opacity-100"}`}
        onClick={() => {
          done.current = false;
          setEditing(note);
        }}
      >
        {note || "+ add note"}
      </button>
    );
  }
  const finish = (save: boolean) => {
    if (done.current) return;
    done.current = true;
    if (save) onSave(model, editing.trim());
    setEditing(null);
  };
  return (
    <input
      autoFocus
      aria-label={`Notes for ${model}`}
      placeholder="Notes for this model…"
      className="w-full rounded border px-1 text-xs"
      value={editing}
      onChange={(e) => setEditing(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === "Enter") finish(true);
        if (e.key === "Escape") finish(false);
      }}
      onBlur={() => finish(true)}
    />
  );
}

export function EvalSessionsPage() {
  const navigate = useNavigate();
  const [sets, setSets] = useState<EvalSetEntry[]>([]);
  const [chosenSet, setChosenSet] = useState("");
  const [sessions, setSessions] = useState<EvalSession[] | null>(null);
  const [unreachable, setUnreachable] = useState(false);
  const [name, setName] = useState("");
  const [starting, setStarting] = useState(false);
  const [openId, setOpenId] = useState<string | null>(null);
  const [matrix, setMatrix] = useState<Matrix | null>(null);
  const [loadingMatrix, setLoadingMatrix] = useState(false);
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const dragged = useRef<string | null>(null);
  const latest = useLatestRequest();
  const openRef = useRef<string | null>(null);

  const loadMatrix = useCallback(
    (id: string, quiet = false) => {
      const current = latest.begin();
      if (!quiet) {
        setMatrix(null);
        setLoadingMatrix(true);
      }
      evalsRequest<Matrix>(`/eval-sessions/${enc(id)}/matrix`)
        .then((m) => {
          if (current()) setMatrix(m);
        })
        .catch(() => {
          if (current() && !quiet) toast.error("Failed to load session matrix.");
        })
        .finally(() => {
          if (current()) setLoadingMatrix(false);
        });
    },
    [latest],
  );

  const openSession = useCallback(
    (id: string) => {
      openRef.current = id;
      setOpenId(id);
      setExpanded(new Set());
      loadMatrix(id);
    },
    [loadMatrix],
  );

  const loadSessions = useCallback(async () => {
    const list = await evalsRequest<{ sessions: EvalSession[] }>("/eval-sessions");
    setSessions(list.sessions ?? []);
    return list.sessions ?? [];
  }, []);

  useEffect(() => {
    let timer: number | undefined;
    let alive = true;
    const attempt = async () => {
      const [setsResult, sessionsResult] = await Promise.allSettled([
        evalsRequest<EvalSetEntry[]>("/eval-sets"),
        loadSessions(),
      ]);
      if (!alive) return;
      if (setsResult.status === "fulfilled") {
        setSets(setsResult.value ?? []);
        setChosenSet((old) => old || setsResult.value?.[0]?.name || "");
      }
      if (sessionsResult.status === "fulfilled" && !openRef.current) {
        const pick = sessionsResult.value.find((s) => s.is_active) ?? sessionsResult.value[0];
        if (pick) openSession(pick.session_id);
      }
      // One answer is enough to know the backend is up; the other list is asked again as it is used.
      const failed = setsResult.status === "rejected" && sessionsResult.status === "rejected";
      setUnreachable(failed);
      if (failed) timer = window.setTimeout(attempt, RETRY_MS);
    };
    void attempt();
    return () => {
      alive = false;
      window.clearTimeout(timer);
    };
  }, [loadSessions, openSession]);

  // Refresh while a run of the open session is still going.
  const running =
    matrix?.cells.some((c) => c.runs.some((r) => r.status === "running" && !r.is_stale)) ?? false;
  useEffect(() => {
    if (!running || !openId) return;
    const timer = window.setInterval(() => loadMatrix(openId, true), REFRESH_MS);
    return () => window.clearInterval(timer);
  }, [running, openId, loadMatrix]);

  async function startSession() {
    setStarting(true);
    try {
      const created = await evalsRequest<{ session_id: string; name: string }>("/eval-sessions", {
        method: "POST",
        body: { eval_set: chosenSet, name: name.trim() || null },
      });
      toast.success(`Session "${created.name}" started.`);
      setName("");
      await loadSessions().catch(() => undefined);
      openSession(created.session_id);
    } catch (error) {
      toast.error(`Error: ${error instanceof Error ? error.message : "Request failed"}`);
    } finally {
      setStarting(false);
    }
  }

  async function activate(id: string) {
    try {
      await evalsRequest(`/eval-sessions/${enc(id)}/activate`, { method: "POST" });
    } catch {
      toast.error("Failed to activate session.");
      return;
    }
    toast.success("Session activated.");
    // The activation is done even when the list cannot be read again: show what is known.
    setSessions((list) => list?.map((s) => ({ ...s, is_active: s.session_id === id })) ?? list);
    await loadSessions().catch(() => undefined);
  }

  async function reorder(target: string) {
    const from = dragged.current;
    dragged.current = null;
    if (!matrix || !from) return;
    const before = matrix.models;
    const next = moveColumn(before, from, target);
    if (next === before) return;
    const id = matrix.session.session_id;
    setMatrix({ ...matrix, models: next });
    try {
      await evalsRequest(`/eval-sessions/${enc(id)}/model-order`, { method: "PUT", body: { models: next } });
    } catch {
      // Not stored: put the order the backend still has back on screen.
      setMatrix((m) => (m && m.session.session_id === id ? { ...m, models: before } : m));
      toast.error("Failed to save column order.");
    }
  }

  async function saveNote(model: string, text: string) {
    if (!matrix) return;
    const id = matrix.session.session_id;
    const before = matrix.model_notes[model] ?? "";
    if (before === text) return;
    setMatrix({ ...matrix, model_notes: { ...matrix.model_notes, [model]: text } });
    try {
      await evalsRequest(`/eval-sessions/${enc(id)}/model-notes`, {
        method: "PUT",
        body: { model, notes: text },
      });
    } catch {
      setMatrix((m) =>
        m && m.session.session_id === id ? { ...m, model_notes: { ...m.model_notes, [model]: before } } : m,
      );
      toast.error("Failed to save notes.");
    }
  }

  const rows = matrix ? sortRows(matrix) : [];
  const cellOf = (filename: string, model: string) =>
    matrix?.cells.find((c) => c.filename === filename && c.model === model);

  return (
    <EvalsPage title="Eval Sessions">
      {unreachable && <RetryNotice />}
      <div className="mb-4 flex flex-wrap items-center gap-2 text-sm">
        <select
          aria-label="Eval set"
          className="rounded border p-1"
          value={chosenSet}
          onChange={(e) => setChosenSet(e.target.value)}
        >
          {sets.length === 0 && <option value="">No sets found</option>}
          {sets.map((s) => (
            <option key={s.name} value={s.name}>
              {s.display_name} ({s.image_count})
            </option>
          ))}
        </select>
        <input
          className="rounded border p-1"
          placeholder="Session name (optional)"
          aria-label="Session name (optional)"
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <button
          type="button"
          disabled={starting || !chosenSet}
          onClick={() => void startSession()}
          className="rounded bg-blue-600 px-3 py-1 text-white disabled:opacity-50"
        >
          {starting ? "Starting…" : "New session"}
        </button>
      </div>
      <div className="grid grid-cols-[260px_1fr] gap-4 text-sm">
        <aside data-testid="session-list">
          {sessions && <p>{plural(sessions.length, "session")}</p>}
          {sessions?.length === 0 && (
            <p>
              No sessions yet. Pick a set above and start one, or just run evals with a set — a session is
              created automatically.
            </p>
          )}
          {sessions?.map((s) => (
            <div
              key={s.session_id}
              className={`my-1 rounded border p-2 ${openId === s.session_id ? "bg-blue-50" : "bg-white"}`}
            >
              <div className="flex items-center gap-2">
                {s.is_active && (
                  <span className="inline-block h-2 w-2 rounded-full bg-green-500" title="Active session" />
                )}
                <button type="button" className="font-medium" onClick={() => openSession(s.session_id)}>
                  {s.name}
                </button>
                {!s.is_active && (
                  <button
                    type="button"
                    className="ml-auto text-blue-700"
                    onClick={() => void activate(s.session_id)}
                  >
                    Activate
                  </button>
                )}
              </div>
              <div className="text-gray-500">
                {s.eval_set} · {formatTime(s.created_at)}
              </div>
            </div>
          ))}
        </aside>
        <section data-testid="session-matrix">
          {!openId ? (
            <p>Select a session to see its matrix.</p>
          ) : loadingMatrix ? (
            <p>Loading matrix…</p>
          ) : matrix ? (
            <>
              <MatrixNotices matrix={matrix} />
              {matrix.rows.length === 0 && !matrix.set_missing ? (
                <p>This set has no images. Drop PNGs into the set&apos;s inputs folder.</p>
              ) : matrix.models.length === 0 ? (
                <p>No runs in this session yet — run evals with this set and cells will appear here.</p>
              ) : (
                <table className="w-full border-collapse bg-white">
                  <thead>
                    <tr>
                      <th className="border p-1 text-left">Image</th>
                      {matrix.models.map((m) => (
                        <th
                          key={m}
                          draggable
                          onDragStart={() => (dragged.current = m)}
                          onDragOver={(e) => e.preventDefault()}
                          onDrop={(e) => {
                            e.preventDefault();
                            void reorder(m);
                          }}
                          className="group cursor-move border p-1 text-left"
                          data-testid="model-column"
                        >
                          <div>{m}</div>
                          <NoteEditor
                            model={m}
                            note={matrix.model_notes[m] ?? ""}
                            onSave={(model, text) => void saveNote(model, text)}
                          />
                        </th>
                      ))}
                    </tr>
                  </thead>
                  <tbody>
                    {rows.map((row) => (
                      <tr key={row.filename}>
                        <td className="border p-1">
                          {row.image_url ? (
                            <>
                              <img src={assetUrl(row.image_url)} alt={row.filename} className="max-h-20" />
                              <div>{row.filename}</div>
                              <a
                                href={assetUrl(row.image_url)}
                                target="_blank"
                                rel="noopener noreferrer"
                                className="text-xs text-blue-700"
                              >
                                Open image in new tab
                              </a>
                            </>
                          ) : (
                            <>
                              <div className="font-medium">{row.title || row.filename}</div>
                              {row.brief && (
                                <div className="line-clamp-2 text-xs text-gray-600">{row.brief}</div>
                              )}
                            </>
                          )}
                        </td>
                        {matrix.models.map((m) => {
                          const runs = cellOf(row.filename, m)?.runs ?? [];
                          const key = `${row.filename}\n${m}`;
                          if (runs.length === 0)
                            return (
                              <td key={m} className="border p-1 text-center">
                                —
                              </td>
                            );
                          const [first, ...older] = runs;
                          return (
                            <td key={m} className="group border p-1" data-testid="matrix-cell">
                              <button
                                type="button"
                                title={`${first.status} ${formatTime(first.created_at)}`}
                                onClick={() => navigate(`${paths.evalsAgentRuns}?run=${enc(first.run_id)}`)}
                                className={`flex items-center gap-1 ${first.status === "failed" ? "bg-red-50" : ""} ${first.is_stale ? "opacity-50" : ""}`}
                              >
                                <span className={`inline-block h-2 w-2 rounded-full ${dot(first)}`} />
                                {formatDuration(first.total_duration_ms)} {formatUsd(first.total_cost_usd)}
                                {first.source === "ui" && (
                                  <span className="rounded bg-gray-100 px-1 text-xs">UI</span>
                                )}
                              </button>
                              <a
                                href={runOutputUrl(first.run_id)}
                                target="_blank"
                                rel="noopener noreferrer"
                                className="text-xs text-blue-700 opacity-0 focus:opacity-100 group-hover:opacity-100"
                              >
                                Open captured HTML
                              </a>
                              {older.length > 0 && (
                                <button
                                  type="button"
                                  title="Show all attempts"
                                  className="ml-1 text-xs"
                                  onClick={() =>
                                    setExpanded((old) => {
                                      const next = new Set(old);
                                      if (next.has(key)) next.delete(key);
                                      else next.add(key);
                                      return next;
                                    })
                                  }
                                >
                                  ×{runs.length}
                                </button>
                              )}
                              {expanded.has(key) &&
                                older.map((r) => (
                                  <button
                                    key={r.run_id}
                                    type="button"
                                    title={`${r.status} ${formatTime(r.created_at)}`}
                                    onClick={() => navigate(`${paths.evalsAgentRuns}?run=${enc(r.run_id)}`)}
                                    className={`block text-xs ${r.status === "failed" ? "bg-red-50" : ""} ${r.is_stale ? "opacity-50" : ""}`}
                                  >
                                    {[formatDuration(r.total_duration_ms), formatUsd(r.total_cost_usd)].join(
                                      " · ",
                                    )}
                                    {r.source === "ui" ? " · UI" : ""}
                                  </button>
                                ))}
                            </td>
                          );
                        })}
                      </tr>
                    ))}
                  </tbody>
                </table>
              )}
            </>
          ) : null}
        </section>
      </div>
    </EvalsPage>
  );
}
