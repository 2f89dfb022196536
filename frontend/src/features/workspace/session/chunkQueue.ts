import { useProjectStore, type CodeAppends } from "../stores/projectStore";

/**
 * Streamed chunks wait here until the next animation frame and then reach the store in one update,
 * so a fast stream costs one render per frame instead of one per chunk. A timer stands in when no
 * frame comes (a hidden window draws none). Whoever reads or replaces an option's code first calls
 * `flushChunks`, which keeps every other message in its place after the chunks before it.
 */
const pending = new Map<string, Map<number, string[]>>();
let frame: number | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;

const FALLBACK_MS = 100;

export function queueChunk(hash: string, index: number, text: string): void {
  if (text === "") return;
  let parts = pending.get(hash);
  if (!parts) pending.set(hash, (parts = new Map()));
  const list = parts.get(index);
  if (list) list.push(text);
  else parts.set(index, [text]);
  schedule();
}

function schedule(): void {
  if (timer !== null) return;
  timer = setTimeout(flushChunks, FALLBACK_MS);
  if (typeof requestAnimationFrame === "function") frame = requestAnimationFrame(flushChunks);
}

function unschedule(): void {
  if (timer !== null) clearTimeout(timer);
  if (frame !== null && typeof cancelAnimationFrame === "function") cancelAnimationFrame(frame);
  timer = null;
  frame = null;
}

/** Applies every waiting chunk now, in one store update. */
export function flushChunks(): void {
  unschedule();
  if (pending.size === 0) return;
  const batch: Map<string, Map<number, string>> = new Map();
  for (const [hash, parts] of pending) {
    const joined = new Map<number, string>();
    for (const [index, list] of parts) joined.set(index, list.join(""));
    batch.set(hash, joined);
  }
  pending.clear();
  useProjectStore.getState().appendCommitCodes(batch satisfies CodeAppends);
}

/** Drops what waits; for tests, as a reload would. */
export function resetChunkQueueForTests(): void {
  unschedule();
  pending.clear();
}
