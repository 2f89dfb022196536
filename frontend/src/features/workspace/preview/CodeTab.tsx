import { lazy, Suspense, useState } from "react";
import type { CodePanelProps } from "./CodePanel";
import { codePanelSlot } from "./codePanelSlot";

// The editor (CodeMirror and its languages) is most of the generator's script: it loads when the
// code tab is first wanted, not with the page.
const loadCodePanel = () => import("./CodePanel").then((m) => ({ default: m.CodePanel }));
const LazyCodePanel = lazy(loadCodePanel);

/** Starts loading the code view, e.g. when the pointer reaches the code tab. */
export function preloadCodePanel(): void {
  void loadCodePanel();
}

/** The code tab's view; drawn at once when the code view's module is already there. */
export function CodeTab(props: CodePanelProps) {
  // Fixed for the life of the tab's view: a switch would remake the editor and lose what was typed.
  const [Loaded] = useState(() => codePanelSlot.current);
  if (Loaded) return <Loaded {...props} />;
  return (
    <Suspense fallback={<div className="p-2 text-sm text-zinc-500" role="status" aria-label="加载中" />}>
      <LazyCodePanel {...props} />
    </Suspense>
  );
}
