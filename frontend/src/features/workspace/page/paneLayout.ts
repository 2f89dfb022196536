import type { AppState } from "../types";

export type WorkspacePane = "preview" | "chat";

export const WIDE_LAYOUT_MIN_WIDTH = 1024;

export interface PaneLayout {
  /** What the side column holds, or none. */
  side: "edit" | "versions" | null;
  main: "settings" | "start" | "preview" | null;
  /** The "Preview"/"Chat" switch under the top bar. */
  showPaneSwitch: boolean;
  /** The side column stays in the page but out of sight: the strip's Alt+digit still works. */
  sideHidden?: boolean;
  /** The preview stays in the page but out of sight, so a pick in it stays attached to its document. */
  mainHidden?: boolean;
}

/** Which panes the page shows, by phase, open views, narrow-window pane and width. */
export function paneLayout(p: {
  appState: AppState;
  isSettingsOpen: boolean;
  isHistoryOpen: boolean;
  pane: WorkspacePane;
  width: number;
}): PaneLayout {
  if (p.isSettingsOpen) return { side: null, main: "settings", showPaneSwitch: false };
  if (p.appState === "INITIAL") return { side: null, main: "start", showPaneSwitch: false };
  const side = p.isHistoryOpen ? "versions" : "edit";
  if (p.width >= WIDE_LAYOUT_MIN_WIDTH) return { side, main: "preview", showPaneSwitch: false };
  return p.pane === "chat"
    ? { side, main: "preview", mainHidden: true, showPaneSwitch: true }
    : { side, sideHidden: true, main: "preview", showPaneSwitch: true };
}
