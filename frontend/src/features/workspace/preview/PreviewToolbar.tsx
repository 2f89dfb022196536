import { useState, type ReactNode } from "react";
import { Code, Download, ExternalLink, Monitor, RefreshCw, Smartphone } from "lucide-react";
import { useAppStore } from "../stores/appStore";
import { useProjectStore } from "../stores/projectStore";
import { CodeTab, preloadCodePanel } from "./CodeTab";
import { exportCode } from "./exportCode";
import { ImageScanningPreview } from "./ImageScanningPreview";
import { openInNewTab } from "./openInNewTab";
import { PreviewFrame } from "./PreviewFrame";
import { refreshPreviews } from "./refreshPreviews";
import { SelectEditToggle } from "./SelectEditToggle";
import { useShownCode } from "./shownCode";
import type { ViewMode } from "./usePreviewLayout";
import { VersionStepper } from "./VersionStepper";

export type PreviewTab = "desktop" | "mobile" | "code";

export interface PreviewToolbarProps {
  settings: { editorTheme?: unknown };
  onOpenVersions: () => void;
}

const ignoreEdit = () => {};

/** The preview area: its toolbar and the one view of the shown tab. */
export function PreviewToolbar({ settings, onOpenVersions }: PreviewToolbarProps) {
  const [tab, setTab] = useState<PreviewTab>("desktop");
  const [viewMode, setViewMode] = useState<ViewMode>("fit");
  const [scale, setScale] = useState(1);
  const code = useShownCode();
  const appState = useAppStore((s) => s.appState);
  const inputMode = useProjectStore((s) => s.inputMode);
  const head = useProjectStore((s) => (s.head ? s.commits[s.head] : undefined));

  const selected = head?.variants[head.selectedVariantIndex];
  const canAct = appState === "CODE_READY" || selected?.status === "complete";
  const growing = selected?.status === "generating";
  const scanImage = head?.inputs?.images[0];
  const scanning =
    appState === "CODING" &&
    head?.type === "ai_create" &&
    inputMode === "image" &&
    code.trim() === "" &&
    Boolean(scanImage);

  let body: ReactNode;
  if (tab === "code") {
    body = <CodeTab code={code} setCode={ignoreEdit} settings={settings} />;
  } else if (scanning && scanImage) {
    body = <ImageScanningPreview imageUrl={scanImage} />;
  } else if (tab === "desktop") {
    body = (
      <PreviewFrame
        code={code}
        growing={growing}
        device="desktop"
        viewMode={viewMode}
        onScaleChange={setScale}
      />
    );
  } else {
    body = (
      <PreviewFrame
        code={code}
        growing={growing}
        device="mobile"
        viewMode="actual"
        onScaleChange={setScale}
      />
    );
  }

  const tool = "rounded p-1.5 hover:bg-zinc-100 dark:hover:bg-zinc-800";
  return (
    <section className="flex h-full min-h-0 flex-col" aria-label="预览">
      {/* Labels keep their line; a toolbar wider than a narrow window wraps instead. */}
      <div className="flex flex-wrap items-center gap-x-2 gap-y-1 whitespace-nowrap border-b border-zinc-200 px-2 py-1 dark:border-zinc-800">
        <div role="tablist" className="flex gap-1">
          <TabButton tab="desktop" current={tab} onSelect={setTab} label="桌面预览">
            <Monitor size={16} aria-hidden />
          </TabButton>
          <TabButton tab="mobile" current={tab} onSelect={setTab} label="手机预览">
            <Smartphone size={16} aria-hidden />
          </TabButton>
          <TabButton tab="code" current={tab} onSelect={setTab} onApproach={preloadCodePanel}>
            <Code size={16} aria-hidden />
            代码
          </TabButton>
        </div>
        {tab !== "code" && (
          <div className="hidden items-center gap-1 sm:flex">
            {tab === "desktop" && <ZoomSwitch viewMode={viewMode} scale={scale} onChange={setViewMode} />}
            <button
              type="button"
              className={tool}
              aria-label="新标签页打开"
              title="新标签页打开"
              onClick={() => openInNewTab(code)}
            >
              <ExternalLink size={16} aria-hidden />
            </button>
          </div>
        )}
        <div className="flex flex-1 justify-center">
          <VersionStepper onOpenVersions={onOpenVersions} />
        </div>
        <div className="flex items-center gap-1">
          {canAct && tab !== "code" && <SelectEditToggle />}
          {canAct && (
            <button
              type="button"
              className="flex items-center gap-1 rounded px-2 py-1 text-sm hover:bg-zinc-100 dark:hover:bg-zinc-800"
              onClick={() => void exportCode(code)}
            >
              <Download size={14} aria-hidden />
              下载代码
            </button>
          )}
          <button
            type="button"
            className={tool}
            aria-label="刷新预览"
            title="刷新预览"
            onClick={() => refreshPreviews()}
          >
            <RefreshCw size={16} aria-hidden />
          </button>
        </div>
      </div>
      <div className="min-h-0 flex-1">{body}</div>
    </section>
  );
}

function TabButton(props: {
  tab: PreviewTab;
  current: PreviewTab;
  onSelect: (tab: PreviewTab) => void;
  label?: string;
  onApproach?: () => void;
  children: ReactNode;
}) {
  const selected = props.tab === props.current;
  return (
    <button
      type="button"
      role="tab"
      aria-selected={selected}
      aria-label={props.label}
      title={props.label}
      onClick={() => props.onSelect(props.tab)}
      onPointerEnter={props.onApproach}
      onFocus={props.onApproach}
      className={`flex items-center gap-1 rounded px-2 py-1 text-sm ${
        selected ? "bg-zinc-200 dark:bg-zinc-700" : "hover:bg-zinc-100 dark:hover:bg-zinc-800"
      }`}
    >
      {props.children}
    </button>
  );
}

function ZoomSwitch(props: { viewMode: ViewMode; scale: number; onChange: (mode: ViewMode) => void }) {
  const option = (on: boolean) =>
    `rounded px-2 py-0.5 text-xs ${on ? "bg-white shadow dark:bg-zinc-600" : "text-zinc-600 dark:text-zinc-400"}`;
  return (
    <div className="flex rounded bg-zinc-100 p-0.5 dark:bg-zinc-800" role="group" aria-label="缩放模式">
      <button
        type="button"
        aria-pressed={props.viewMode === "fit"}
        className={option(props.viewMode === "fit")}
        title="缩放以适应屏幕"
        onClick={() => props.onChange("fit")}
      >
        缩放
        {props.scale < 1 && <span className="ml-0.5">({Math.round(props.scale * 100)}%)</span>}
      </button>
      <button
        type="button"
        aria-pressed={props.viewMode === "actual"}
        className={option(props.viewMode === "actual")}
        title="按原始尺寸查看（100%）"
        onClick={() => props.onChange("actual")}
      >
        100%
      </button>
    </div>
  );
}
