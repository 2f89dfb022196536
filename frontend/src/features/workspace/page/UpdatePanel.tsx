import { Suspense, useLayoutEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import type { DesignSystemSelectProps } from "../designSystems/DesignSystemSelect";
import { useAppStore } from "../stores/appStore";
import { useProjectStore } from "../stores/projectStore";
import { AgentTimeline } from "../variants/AgentTimeline";
import {
  CancelButton,
  RetryRow,
  SlowModelWarning,
  VariantFailureBox,
  WorkingIndicator,
} from "../variants/ActivityBlocks";
import { VariantStrip } from "../variants/VariantStrip";
import { Composer } from "./Composer";
import { PromptBubble } from "./PromptBubble";
import { VersionBanner } from "./VersionBanner";
import { orderedVersions, versionNumber } from "./versionModel";
import { lazyNamed } from "@/shared/lib/lazyNamed";

const ImageLightbox = lazyNamed(() => import("../variants/ImageLightbox"), "ImageLightbox");

export interface UpdatePanelProps {
  doUpdate: (instruction: string) => void;
  regenerate: () => void;
  cancelCodeGeneration: () => void;
  onOpenVersions: () => void;
  designSystem: DesignSystemSelectProps;
}

/** The side column's edit panel: options, banner, the head's prompt and activity, the composer. */
export function UpdatePanel({
  doUpdate,
  regenerate,
  cancelCodeGeneration,
  onOpenVersions,
  designSystem,
}: UpdatePanelProps) {
  const commits = useProjectStore((s) => s.commits);
  const headHash = useProjectStore((s) => s.head);
  const latest = useProjectStore((s) => s.latestCommitHash);
  const setHead = useProjectStore((s) => s.setHead);
  const appState = useAppStore((s) => s.appState);
  const [enlarged, setEnlarged] = useState<string | null>(null);
  const scroller = useRef<HTMLDivElement>(null);

  const ordered = useMemo(() => orderedVersions(commits), [commits]);
  const head = headHash ? commits[headHash] : undefined;
  const variant = head?.variants[head.selectedVariantIndex];
  const isLatest = headHash !== null && headHash === latest;
  const number = versionNumber(ordered, headHash);
  const older = !isLatest && number !== null ? number : null;
  const showComposer =
    (appState === "CODE_READY" || variant?.status === "complete") && variant?.status !== "error";

  // The end of the scroll area, a frame after the head or the selected option changes.
  useLayoutEffect(() => {
    const id = requestAnimationFrame(() => {
      const el = scroller.current;
      if (el) el.scrollTop = el.scrollHeight;
    });
    return () => cancelAnimationFrame(id);
  }, [headHash, head?.selectedVariantIndex]);

  const blockProps = head && variant ? { head, variant, appState, isLatest } : null;
  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="update-panel">
      <div className="shrink-0 px-3 pt-3">
        <VariantStrip />
      </div>
      {older !== null && (
        <VersionBanner
          number={older}
          total={ordered.length}
          onShowAll={onOpenVersions}
          onLatest={() => latest && setHead(latest)}
        />
      )}
      <div
        ref={scroller}
        className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto p-3 [scrollbar-gutter:stable]"
      >
        {head && <PromptBubble key={head.hash} head={head} onOpenImage={setEnlarged} />}
        {blockProps && (
          <>
            <WorkingIndicator {...blockProps} />
            <SlowModelWarning {...blockProps} />
            {/* Not keyed by option: its open runs are kept per version and option while it is shown. */}
            {isLatest && <AgentTimeline {...blockProps} />}
            <RetryRow {...blockProps} onRetry={regenerate} />
            <CancelButton {...blockProps} onCancel={cancelCodeGeneration} />
            <VariantFailureBox
              key={`${blockProps.head.hash}:${blockProps.head.selectedVariantIndex}:failure`}
              {...blockProps}
            />
          </>
        )}
      </div>
      {showComposer && (
        <Composer
          doUpdate={doUpdate}
          designSystem={designSystem}
          olderVersionNumber={older}
          focusKey={`${appState}:${variant?.status}`}
        />
      )}
      {/* Over the whole page: the side column's own layer sits under the top bar. */}
      {enlarged &&
        createPortal(
          <Suspense fallback={null}>
            <ImageLightbox image={enlarged} onClose={() => setEnlarged(null)} />
          </Suspense>,
          document.body,
        )}
    </div>
  );
}
