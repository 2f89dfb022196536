import { useAppStore } from "../stores/appStore";
import { useProjectStore } from "../stores/projectStore";
import type { AppState, Commit, InputMode } from "../types";

/**
 * A video project streams prose and sometimes the document more than once: show only the last
 * copy of the document that the first `<html…>` tag opens.
 */
export function cutToHtmlDocument(code: string): string {
  const first = /<html(?=[\s>/])[^>]*>/i.exec(code);
  if (!first) return "";
  const start = code.lastIndexOf(first[0]);
  const end = code.indexOf("</html>", start);
  return end === -1 ? code.slice(start) : code.slice(start, end + "</html>".length);
}

export function shownCode(head: Commit | undefined, inputMode: InputMode, appState: AppState): string {
  const code = head?.variants[head.selectedVariantIndex]?.code ?? "";
  return inputMode === "video" && appState === "CODING" ? cutToHtmlDocument(code) : code;
}

/** The code every view of the preview area works on. */
export function useShownCode(): string {
  const appState = useAppStore((s) => s.appState);
  const inputMode = useProjectStore((s) => s.inputMode);
  const head = useProjectStore((s) => (s.head ? s.commits[s.head] : undefined));
  return shownCode(head, inputMode, appState);
}
