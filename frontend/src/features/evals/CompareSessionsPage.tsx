import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import toast from "react-hot-toast";
import { useSearchParams } from "react-router-dom";
import { CHIP_COLOURS, CompareOutputs } from "./CompareOutputs";
import { EvalsPage, RetryNotice } from "./EvalsNavBar";
import { MatrixNotices } from "./MatrixNotices";
import { enc, evalsRequest, type EvalSession } from "./api";
import { chipLabel, compareImages, compareKey, keptSelection, type CompareView } from "./compareModel";
import type { Matrix } from "./sessionModel";
import { useLatestRequest } from "./useLatest";

const RETRY_MS = 2500;
const FIRST_OUTPUT: CompareView = { image: 0, shown: 1 };

// The keys belong to the page unless the user is typing or working a select.
const inTextField = (target: EventTarget | null) =>
  target instanceof HTMLElement &&
  (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));

export function CompareSessionsPage() {
  const [params, setParams] = useSearchParams();
  const [sessions, setSessions] = useState<EvalSession[] | null>(null);
  const [unreachable, setUnreachable] = useState(false);
  const [sessionId, setSessionId] = useState<string | null>(null);
  const [matrix, setMatrix] = useState<Matrix | "loading" | "failed" | null>(null);
  const [chosen, setChosen] = useState<string[]>([]);
  const [view, setView] = useState<CompareView>(FIRST_OUTPUT);
  const latest = useLatestRequest();
  const wanted = useRef(params.get("session"));

  const openSession = useCallback(
    (id: string) => {
      setSessionId(id);
      setParams({ session: id }, { replace: true });
      setMatrix("loading");
      setView(FIRST_OUTPUT);
      const current = latest.begin();
      evalsRequest<Matrix>(`/eval-sessions/${enc(id)}/matrix`)
        .then((m) => {
          if (!current()) return;
          setMatrix(m);
          setChosen((old) => keptSelection(m.models, old));
        })
        .catch(() => {
          if (!current()) return;
          setMatrix("failed");
          toast.error("Failed to load session data.");
        });
    },
    [latest, setParams],
  );

  // Once: openSession changes with the address, and the list must not be asked for again.
  const openRef = useRef(openSession);
  openRef.current = openSession;
  useEffect(() => {
    let timer: number | undefined;
    let alive = true;
    const attempt = async () => {
      try {
        const list = (await evalsRequest<{ sessions: EvalSession[] }>("/eval-sessions")).sessions ?? [];
        if (!alive) return;
        setSessions(list);
        setUnreachable(false);
        const pick =
          list.find((s) => s.session_id === wanted.current) ?? list.find((s) => s.is_active) ?? list[0];
        if (pick) openRef.current(pick.session_id);
      } catch {
        if (!alive) return;
        setUnreachable(true);
        timer = window.setTimeout(attempt, RETRY_MS);
      }
    };
    void attempt();
    return () => {
      alive = false;
      window.clearTimeout(timer);
    };
  }, []);

  const loaded = typeof matrix === "object" && matrix !== null ? matrix : null;
  const images = useMemo(() => (loaded ? compareImages(loaded, chosen) : []), [loaded, chosen]);
  const at = Math.min(view.image, Math.max(images.length - 1, 0));
  const image = images[at];
  const shown = image ? Math.min(view.shown, image.outputs.length) : 0;

  // Taken at commit, with the screen it belongs to: a key pressed as soon as an image shows
  // acts on that image, not on the one before (a passive effect can land a frame later).
  useLayoutEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.ctrlKey || e.metaKey || e.altKey || inTextField(e.target)) return;
      const next = compareKey(e.key, { image: at, shown }, images.length, (i) => images[i].outputs.length);
      if (!next) return;
      e.preventDefault();
      setView(next);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [at, shown, images]);

  function toggle(model: string) {
    const next = chosen.includes(model) ? chosen.filter((m) => m !== model) : [...chosen, model];
    const filename = image?.row.filename;
    const index = loaded ? compareImages(loaded, next).findIndex((i) => i.row.filename === filename) : -1;
    setChosen(next);
    setView({ image: Math.max(index, 0), shown: 1 });
  }

  const colourOf = (model: string) =>
    CHIP_COLOURS[Math.max(loaded?.models.indexOf(model) ?? 0, 0) % CHIP_COLOURS.length];

  return (
    <EvalsPage title="Compare">
      {unreachable && <RetryNotice />}
      <div className="mb-3 flex flex-wrap items-center gap-2 text-sm">
        <select
          aria-label="Session"
          className="rounded border p-1"
          value={sessionId ?? ""}
          onChange={(e) => openSession(e.target.value)}
        >
          {sessionId === null && <option value="" />}
          {sessions?.map((s) => (
            <option key={s.session_id} value={s.session_id}>
              {s.name} · {s.eval_set}
            </option>
          ))}
        </select>
        {loaded?.models.map((m) => {
          const on = chosen.includes(m);
          return (
            <button
              key={m}
              type="button"
              aria-pressed={on}
              title={loaded.model_notes[m] || m}
              onClick={() => toggle(m)}
              className={`rounded-full px-2 py-0.5 text-xs ${on ? `${colourOf(m)} text-white` : "bg-gray-200 text-gray-700"}`}
            >
              {chipLabel(m)}
            </button>
          );
        })}
        <span className="ml-auto text-xs text-gray-500">←/→ switch output · ↑/↓ image · S source</span>
      </div>
      {sessions?.length === 0 && <p>No sessions yet.</p>}
      {(matrix === "loading" || (sessions === null && !unreachable)) && <p>Loading…</p>}
      {loaded && (
        <>
          <MatrixNotices matrix={loaded} />
          {image ? (
            <>
              <p className="mb-2 text-sm" data-testid="compare-position">
                {image.row.filename} · {at + 1} / {images.length}
              </p>
              <CompareOutputs
                image={image}
                shown={shown}
                colourOf={colourOf}
                onShow={(n) => setView({ image: at, shown: n })}
              />
            </>
          ) : (
            <p>No completed runs for the selected models. Toggle models above.</p>
          )}
        </>
      )}
    </EvalsPage>
  );
}
