/**
 * Documents of the preview and the miniatures load one after another. Each load parses and lays out
 * a whole page on the interface's own thread in the program's webview, and the miniatures' throttles
 * fall due together while options stream side by side: four or five loads in one go block the page
 * for a quarter of a second. A miniature's document therefore waits until the load before it has
 * finished (its load event, or `HOLD_MS` at most, as a page may wait long for outside files) and one
 * frame has been drawn. The preview never waits, so its code reaches the screen as soon as its
 * throttle lets it; miniatures queue behind it. An empty document is set at once, as it costs nothing.
 *
 * A write into a streamed document (frameDocument.ts) costs far less but still a layout and a paint
 * of the frame: it takes the same turns, is done once made, and the next miniature's turn still
 * comes only after a drawn frame, so the preview's and a miniature's writes do not share one.
 */
export type FrameLoadKind = "preview" | "miniature";

interface Waiting {
  frame: HTMLIFrameElement;
  apply: () => void;
  write: boolean;
}

const HOLD_MS = 150;
const FRAME_FALLBACK_MS = 100;

const waiting: Waiting[] = [];
let running: { frame: HTMLIFrameElement; release: () => void } | null = null;
interface Gap {
  frame: number | null;
  timer: ReturnType<typeof setTimeout>;
}
let gap: Gap | null = null;

/** Runs `apply` (which gives `frame` its new document) now or when the loads before it are done. */
export function loadFrameDocument(
  frame: HTMLIFrameElement,
  kind: FrameLoadKind,
  apply: () => void,
  empty = false,
): void {
  removeWaiting(frame);
  if (empty) {
    apply();
    return;
  }
  if (kind === "preview" || (running === null && gap === null)) start(frame, apply);
  else waiting.push({ frame, apply, write: false });
}

/**
 * Runs `write` (which writes into `frame`'s streamed document whatever it has not written yet) now
 * or at the frame's turn. A newer call replaces the frame's waiting one.
 */
export function writeFrameDocument(frame: HTMLIFrameElement, kind: FrameLoadKind, write: () => void): void {
  removeWaiting(frame);
  if (kind === "preview" || (running === null && gap === null)) wrote(write);
  else waiting.push({ frame, apply: write, write: true });
}

function wrote(write: () => void): void {
  write();
  afterNextFrame();
}

/** Forgets `frame` (it goes): its waiting document is dropped and its running load lets the next go. */
export function dropFrameLoads(frame: HTMLIFrameElement): void {
  removeWaiting(frame);
  if (running?.frame === frame) running.release();
  if (waiting.length === 0) cancelGap();
}

function removeWaiting(frame: HTMLIFrameElement): void {
  const at = waiting.findIndex((w) => w.frame === frame);
  if (at >= 0) waiting.splice(at, 1);
}

function start(frame: HTMLIFrameElement, apply: () => void): void {
  running?.release();
  apply();
  const timer = setTimeout(() => release(), HOLD_MS);
  const release = () => {
    if (running?.frame !== frame || running.release !== release) return;
    clearTimeout(timer);
    frame.removeEventListener("load", release);
    running = null;
    if (waiting.length > 0) afterNextFrame();
  };
  frame.addEventListener("load", release);
  running = { frame, release };
}

// The next load starts in a task after the next drawn frame, so the last one's layout and paint
// have had a frame of their own. A timer stands in when no frame comes (a hidden window draws none).
function afterNextFrame(): void {
  if (gap !== null) return;
  const next = () => {
    if (gap !== mine) return;
    cancelGap();
    const first = running === null ? waiting.shift() : undefined;
    if (first?.write) wrote(first.apply);
    else if (first) start(first.frame, first.apply);
  };
  const mine: Gap = {
    frame:
      typeof requestAnimationFrame === "function" ? requestAnimationFrame(() => setTimeout(next, 0)) : null,
    timer: setTimeout(next, FRAME_FALLBACK_MS),
  };
  gap = mine;
}

function cancelGap(): void {
  if (gap === null) return;
  clearTimeout(gap.timer);
  if (gap.frame !== null && typeof cancelAnimationFrame === "function") cancelAnimationFrame(gap.frame);
  gap = null;
}
