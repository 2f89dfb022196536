import { vi } from "vitest";
import { resetWorkspaceForTests } from "../../testing/resetWorkspace";
import { useAppStore } from "../../stores/appStore";
import { useProjectStore } from "../../stores/projectStore";
import type { AppState, Commit, Variant } from "../../types";
import { usePreviewDocumentStore } from "../previewDocument";

export function variant(code: string, status: Variant["status"] = "complete"): Variant {
  return { code, history: [], status, requestStartedAt: 0, agentEvents: [] };
}

export function commit(
  hash: string,
  dateCreated: number,
  variants: Variant[],
  extra: Partial<Commit> = {},
): Commit {
  return {
    hash,
    parentHash: null,
    type: "ai_create",
    inputs: { text: "", images: [], videos: [] },
    variants,
    selectedVariantIndex: 0,
    isCommitted: false,
    dateCreated,
    ...extra,
  };
}

/** A project with the given versions, the head on `head`, and the workspace in `appState`. */
export function showProject(commits: Commit[], head: string | null, appState: AppState = "CODE_READY") {
  resetWorkspaceForTests();
  usePreviewDocumentStore.setState({ documentId: null });
  useProjectStore.setState({ commits: Object.fromEntries(commits.map((c) => [c.hash, c])), head });
  useAppStore.setState({ appState });
}

/** Gives every preview area the size of a laid-out pane (jsdom lays nothing out). */
export function areaSize(width: number, height: number) {
  const inArea = (el: Element) => (el as HTMLElement).dataset?.testid?.startsWith("preview-area") ?? false;
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(function (this: HTMLElement) {
    return inArea(this) ? width : 0;
  });
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return inArea(this) ? height : 0;
  });
}

export function previewFrame(device = "desktop"): HTMLIFrameElement {
  const frame = document.getElementById(`preview-${device}`);
  if (!(frame instanceof HTMLIFrameElement)) throw new Error(`no preview-${device} frame`);
  return frame;
}

/** The token the helper in the frame's current document was given. */
export function tokenOf(frame: HTMLIFrameElement): string {
  const match = /\)\("([0-9a-f]{32})", (?:true|false),/.exec(frame.srcdoc);
  if (!match) throw new Error("no helper in the frame's document");
  return match[1];
}

/** A message as the frame's helper (or anyone else) would post it to the page. */
export function postFrom(source: Window | null, data: unknown) {
  window.dispatchEvent(new MessageEvent("message", { data, source, origin: "null" }));
}
