import { useCallback, useEffect, useRef, useState } from "react";
import { backendFetch } from "@/shared/api/backend";
import { EvalsPage } from "./EvalsNavBar";
import { enc, evalsRequest, type EvalSession, type EvalSetEntry } from "./api";
import { readJsonLines } from "./lineReader";
import {
  applyMessage,
  distinctFailedFiles,
  initialProgress,
  modelsSummary,
  requestFiles,
  runTitle,
  type Progress,
} from "./runModel";

export const EVALS_BLINK_MS = 450;
const FAVICON_MAIN = "/favicon/main.png";
const FAVICON_CODING = "/favicon/coding.png";

function setFavicon(href: string) {
  let link = document.querySelector<HTMLLinkElement>("link[rel~='icon']");
  if (!link) {
    link = document.createElement("link");
    link.rel = "icon";
    document.head.appendChild(link);
  }
  link.href = href;
}

/** Blinks the favicon until the window is visible and focused again. */
function useFaviconBlink() {
  const timer = useRef<number>();
  const stop = useCallback(() => {
    if (timer.current !== undefined) {
      window.clearInterval(timer.current);
      timer.current = undefined;
      setFavicon(FAVICON_MAIN);
    }
  }, []);
  const start = useCallback(() => {
    stop();
    let on = false;
    timer.current = window.setInterval(() => {
      on = !on;
      setFavicon(on ? FAVICON_CODING : FAVICON_MAIN);
    }, EVALS_BLINK_MS);
  }, [stop]);
  useEffect(() => {
    const check = () => {
      if (document.visibilityState === "visible" && document.hasFocus()) stop();
    };
    window.addEventListener("focus", check);
    document.addEventListener("visibilitychange", check);
    return () => {
      window.removeEventListener("focus", check);
      document.removeEventListener("visibilitychange", check);
      if (timer.current !== undefined) window.clearInterval(timer.current);
      document.title = "Pictoloom";
    };
  }, [stop]);
  return { start, stop };
}

interface SetFile {
  name: string;
}

/** The list without `item` when it holds it, else with `item` added at the end (the selection order). */
const toggled = (list: string[], item: string) =>
  list.includes(item) ? list.filter((x) => x !== item) : [...list, item];

/** One row of a pick list: a check box and its label. */
function CheckRow({ label, checked, onToggle }: { label: string; checked: boolean; onToggle: () => void }) {
  return (
    <li>
      <label className="flex items-center gap-2 text-sm">
        <input type="checkbox" checked={checked} onChange={onToggle} />
        {label}
      </label>
    </li>
  );
}

export function RunEvalsPage() {
  const [models, setModels] = useState<string[]>([]);
  const [stacks, setStacks] = useState<string[]>([]);
  const [selected, setSelected] = useState<string[]>([]);
  const [stack, setStack] = useState("html_tailwind");
  const [diffMode, setDiffMode] = useState(true);
  const [mode, setMode] = useState<"legacy" | "set">("legacy");
  const [sets, setSets] = useState<EvalSetEntry[]>([]);
  const [setName, setSetName] = useState("");
  const [setFiles, setSetFiles] = useState<SetFile[]>([]);
  const [selectedSetFiles, setSelectedSetFiles] = useState<Set<string>>(new Set());
  const [legacy, setLegacy] = useState<Array<{ path: string; name: string }> | null>(null);
  const [selectedLegacy, setSelectedLegacy] = useState<string[]>([]);
  const [legacyOpen, setLegacyOpen] = useState(false);
  const [active, setActive] = useState<EvalSession | null>(null);
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState<Progress | null>(null);
  const [showPaths, setShowPaths] = useState(false);
  const blink = useFaviconBlink();
  const resetTimer = useRef<number>();

  useEffect(() => {
    evalsRequest<{ models: string[]; stacks: string[] }>("/models")
      .then((m) => {
        setModels(m.models ?? []);
        setStacks(m.stacks ?? []);
      })
      .catch((e) => console.error("Failed to load models", e));
    evalsRequest<EvalSetEntry[]>("/eval-sets")
      .then((list) => {
        setSets(list ?? []);
        if (list?.length) setSetName(list[0].name);
      })
      .catch((e) => console.error("Failed to load eval sets", e));
    evalsRequest<Array<{ path: string; name: string }>>("/eval_input_files")
      .then((files) => {
        setLegacy(files ?? []);
        setSelectedLegacy((files ?? []).map((f) => f.path));
      })
      .catch((e) => {
        console.error("Failed to load input files", e);
        setLegacy([]);
      });
    return () => window.clearTimeout(resetTimer.current);
  }, []);

  useEffect(() => {
    if (!setName) return;
    let current = true;
    evalsRequest<{ kind: string; briefs?: Array<{ id: string }>; images?: Array<{ filename: string }> }>(
      `/eval-sets/${enc(setName)}`,
    )
      .then((set) => {
        if (!current) return;
        const names =
          set.kind === "text"
            ? (set.briefs ?? []).map((b) => b.id)
            : (set.images ?? []).map((i) => i.filename);
        setSetFiles(names.map((name) => ({ name })));
        setSelectedSetFiles(new Set(names));
      })
      .catch((e) => {
        if (!current) return;
        console.error("Failed to load eval set", e);
        setSetFiles([]);
        setSelectedSetFiles(new Set());
      });
    return () => {
      current = false;
    };
  }, [setName]);

  const loadActive = useCallback(() => {
    evalsRequest<EvalSession | null>("/eval-sessions/active")
      .then((s) => setActive(s ?? null))
      .catch((e) => console.error("Failed to load active session", e));
  }, []);
  useEffect(() => {
    if (mode === "set") loadActive();
  }, [mode, loadActive]);

  const canRun =
    !running &&
    selected.length > 0 &&
    (mode === "set" ? Boolean(setName) && selectedSetFiles.size > 0 : selectedLegacy.length > 0);
  const failedFiles = distinctFailedFiles(progress?.failures ?? []);

  async function run(rerun?: string[]) {
    window.clearTimeout(resetTimer.current);
    blink.stop();
    document.title = "Running Evals...";
    const ctx = { diffMode, selectedCount: selected.length };
    let state: Progress = { ...initialProgress };
    setProgress(state);
    setRunning(true);
    const body = {
      models: selected,
      stack,
      files: requestFiles({
        rerun,
        mode,
        setFiles: setFiles.map((f) => f.name),
        selectedSetFiles,
        selectedLegacy,
      }),
      diff_mode: diffMode,
      set_name: mode === "set" ? setName : null,
    };
    try {
      let response: Response;
      try {
        response = await backendFetch("/run_evals_stream", { method: "POST", body });
      } catch {
        throw new Error("Failed to run evals");
      }
      if (!response.body) throw new Error("No progress stream available");
      await readJsonLines(response.body, (message) => {
        const { state: next, titleTotal } = applyMessage(state, message, ctx);
        state = next;
        setProgress(next);
        if (titleTotal !== undefined) document.title = runTitle(next.completed, titleTotal);
      });
      if (state.complete) {
        document.title = "✓ Evals Complete";
      } else {
        // The stream ended early (backend stopped or connection lost): not a finished run.
        state = { ...state, status: "Evaluation run interrupted before completion" };
        setProgress(state);
        document.title = "⚠ Evals Interrupted";
      }
      blink.start();
    } catch (error) {
      console.error("Eval run failed", error);
      setProgress({ ...state, status: "Evaluation run failed" });
      document.title = "❌ Eval Error";
      blink.start();
      resetTimer.current = window.setTimeout(() => {
        document.title = "Pictoloom";
      }, 5000);
    } finally {
      setRunning(false);
    }
  }

  async function startSessionForSet() {
    try {
      await evalsRequest("/eval-sessions", { method: "POST", body: { eval_set: setName } });
    } catch (e) {
      console.error("Failed to start session", e);
    }
    loadActive();
  }

  const allModels = selected.length === models.length && models.length > 0;
  const selectedSetCount = setFiles.filter((f) => selectedSetFiles.has(f.name)).length;

  return (
    <EvalsPage title="Run Evaluations">
      {diffMode && (
        <p className="mb-3 rounded bg-blue-50 p-2 text-sm text-blue-800">
          Diff mode enabled: only input files missing outputs in today&apos;s model folders will run. Existing
          outputs are skipped and never overwritten.
        </p>
      )}
      <div
        className="mb-4 grid grid-cols-3 gap-2 rounded border bg-white p-3 text-sm"
        data-testid="run-summary"
      >
        <div>
          <span className="font-medium">Models</span>: {modelsSummary(selected)}
        </div>
        <div>
          <span className="font-medium">Stack</span>: {stack}
        </div>
        <div>
          <span className="font-medium">Input Files</span>: {selectedLegacy.length} selected
        </div>
      </div>

      <section className="mb-4 rounded border bg-white p-3">
        <h2 className="font-semibold">Select Models</h2>
        <div className="my-1 flex items-center gap-3 text-sm">
          <span>
            Selected: {selected.length}/{models.length}
          </span>
          {!allModels && (
            <button type="button" className="text-blue-700" onClick={() => setSelected([...models])}>
              Select all
            </button>
          )}
          {selected.length > 0 && (
            <button type="button" className="text-blue-700" onClick={() => setSelected([])}>
              Clear
            </button>
          )}
        </div>
        <ul className="grid grid-cols-2 gap-1">
          {models.map((id) => (
            <CheckRow
              key={id}
              label={id}
              checked={selected.includes(id)}
              onToggle={() => setSelected((list) => toggled(list, id))}
            />
          ))}
        </ul>
      </section>

      <section className="mb-4 rounded border bg-white p-3">
        <h2 className="font-semibold">Select Stack</h2>
        <select
          aria-label="Stack"
          className="mt-1 rounded border p-1"
          value={stack}
          onChange={(e) => setStack(e.target.value)}
        >
          {stacks.map((s) => (
            <option key={s} value={s}>
              {s}
            </option>
          ))}
        </select>
        <label className="ml-4 text-sm">
          <input type="checkbox" checked={diffMode} onChange={(e) => setDiffMode(e.target.checked)} /> Diff
          mode (only run missing outputs, no overwrite)
        </label>
      </section>

      <section className="mb-4 rounded border bg-white p-3">
        <h2 className="font-semibold">Select Input Files</h2>
        <div className="my-2 flex gap-2 text-sm" role="group">
          {(
            [
              ["legacy", "Legacy inputs"],
              ["set", "Eval set"],
            ] as const
          ).map(([value, label]) => (
            <button
              key={value}
              type="button"
              aria-pressed={mode === value}
              className={mode === value ? "font-bold" : ""}
              onClick={() => setMode(value)}
            >
              {label}
            </button>
          ))}
        </div>
        {mode === "legacy" ? (
          legacy === null ? (
            <p className="text-sm">Loading input files...</p>
          ) : (
            <div className="text-sm">
              <div className="flex items-center gap-3">
                <button type="button" className="font-medium" onClick={() => setLegacyOpen((o) => !o)}>
                  Input Files
                </button>
                <span>
                  {selectedLegacy.length} of {legacy.length} selected
                </span>
                <button
                  type="button"
                  className="text-blue-700"
                  onClick={() => setSelectedLegacy(legacy.map((f) => f.path))}
                >
                  All
                </button>
                <button type="button" className="text-blue-700" onClick={() => setSelectedLegacy([])}>
                  None
                </button>
              </div>
              {legacyOpen && (
                <ul>
                  {legacy.map((f) => (
                    <CheckRow
                      key={f.path}
                      label={f.name}
                      checked={selectedLegacy.includes(f.path)}
                      onToggle={() => setSelectedLegacy((list) => toggled(list, f.path))}
                    />
                  ))}
                </ul>
              )}
            </div>
          )
        ) : (
          <div className="text-sm">
            <select
              aria-label="Eval set"
              className="rounded border p-1"
              value={setName}
              onChange={(e) => setSetName(e.target.value)}
            >
              {sets.length === 0 && <option value="">No eval sets found</option>}
              {sets.map((s) => (
                <option key={s.name} value={s.name}>
                  {s.display_name} ({s.image_count} images)
                </option>
              ))}
            </select>
            {active && active.eval_set !== setName ? (
              <p className="my-2 rounded bg-amber-50 p-2 text-amber-900" data-testid="session-notice">
                Active session &quot;{active.name}&quot; is pinned to set &quot;{active.eval_set}&quot;.{" "}
                <button type="button" className="underline" onClick={startSessionForSet}>
                  Start a new session for &quot;{setName}&quot;
                </button>{" "}
                before running.
              </p>
            ) : (
              <p className="my-2 rounded bg-blue-50 p-2 text-blue-900" data-testid="session-notice">
                {active
                  ? `Runs will attach to session "${active.name}" (set "${active.eval_set}").`
                  : "No active session — one will be created automatically."}
              </p>
            )}
            <p>
              Selected: {selectedSetCount}/{setFiles.length}
            </p>
            <ul>
              {setFiles.map((f) => (
                <CheckRow
                  key={f.name}
                  label={f.name}
                  checked={selectedSetFiles.has(f.name)}
                  onToggle={() => setSelectedSetFiles((old) => new Set(toggled([...old], f.name)))}
                />
              ))}
            </ul>
          </div>
        )}
      </section>

      <button
        type="button"
        disabled={!canRun}
        onClick={() => void run()}
        className="rounded bg-blue-600 px-4 py-2 text-white disabled:opacity-50"
      >
        {running ? "Running..." : "Run Evals"}
      </button>

      {progress && (running || progress.total > 0 || progress.status !== initialProgress.status) && (
        <section className="mt-4 rounded border bg-white p-3 text-sm" data-testid="run-progress">
          <p data-testid="run-status">{progress.status}</p>
          <p>
            {progress.completed}/{progress.total === 0 ? "?" : progress.total} tasks
          </p>
          <div className="my-1 h-2 w-full rounded bg-gray-200">
            <div
              className="h-2 rounded bg-blue-600"
              style={{
                width: `${progress.total > 0 ? Math.min(100, (progress.completed / progress.total) * 100) : 0}%`,
              }}
            />
          </div>
          <p>Current model: {progress.currentModel || "-"}</p>
          <p>Failures: {progress.failures.length}</p>
          <p>Last file: {progress.lastFile || "-"}</p>
          {diffMode && <p>Existing outputs skipped: {progress.skipped}</p>}
          {progress.failures.length > 0 && (
            <div className="mt-2">
              <h3 className="font-semibold">Failures ({progress.failures.length})</h3>
              <ul>
                {progress.failures.map((f, i) => (
                  <li key={i} className="border-t py-1 text-red-800">
                    <div>{f.inputFile}</div>
                    <div>Model: {f.model}</div>
                    <div>Error: {f.error}</div>
                  </li>
                ))}
              </ul>
              <button
                type="button"
                disabled={running || selected.length === 0 || failedFiles.length === 0}
                onClick={() => void run(failedFiles)}
                className="mt-1 rounded bg-red-600 px-3 py-1 text-white disabled:opacity-50"
              >
                Re-run failures
              </button>
            </div>
          )}
        </section>
      )}

      <div className="mt-4 text-sm">
        <button type="button" className="text-blue-700" onClick={() => setShowPaths((s) => !s)}>
          Paths
        </button>
        {showPaths && (
          <div>
            <p>Input path: backend/evals_data/inputs</p>
            <p>Output path: backend/evals_data/results</p>
          </div>
        )}
      </div>
    </EvalsPage>
  );
}
