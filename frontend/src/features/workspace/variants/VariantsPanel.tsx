import { useState } from "react";
import { useAppStore } from "../stores/appStore";
import { useProjectStore } from "../stores/projectStore";
import { AgentTimeline } from "./AgentTimeline";
import {
  CancelButton,
  RetryRow,
  SlowModelWarning,
  VariantFailureBox,
  WorkingIndicator,
} from "./ActivityBlocks";
import { ImageLightbox } from "./ImageLightbox";
import { VariantStrip } from "./VariantStrip";

interface VariantsPanelProps {
  onRetry: () => void;
  onCancel: () => void;
}

/** The head version's options and what the backend did for the selected one, in the edit panel's order. */
export function VariantsPanel({ onRetry, onCancel }: VariantsPanelProps) {
  const head = useProjectStore((s) => (s.head ? s.commits[s.head] : undefined));
  const isLatest = useProjectStore((s) => s.head !== null && s.head === s.latestCommitHash);
  const appState = useAppStore((s) => s.appState);
  const [enlarged, setEnlarged] = useState<string | null>(null);
  const variant = head?.variants[head.selectedVariantIndex];

  return (
    <div className="flex flex-col gap-2">
      <VariantStrip />
      {head && head.inputs && head.inputs.images.length > 0 && (
        <div className="flex flex-wrap gap-1">
          {head.inputs.images.map((url, i) => (
            <button key={i} type="button" aria-label={`查看图片 ${i + 1}`} onClick={() => setEnlarged(url)}>
              <img src={url} alt="" className="h-12 w-12 rounded object-cover" />
            </button>
          ))}
        </div>
      )}
      {head && variant && (
        <>
          <WorkingIndicator head={head} variant={variant} appState={appState} isLatest={isLatest} />
          <SlowModelWarning head={head} variant={variant} appState={appState} isLatest={isLatest} />
          <AgentTimeline
            key={`${head.hash}:${head.selectedVariantIndex}`}
            head={head}
            variant={variant}
            appState={appState}
            isLatest={isLatest}
          />
          <RetryRow head={head} variant={variant} appState={appState} isLatest={isLatest} onRetry={onRetry} />
          <CancelButton
            head={head}
            variant={variant}
            appState={appState}
            isLatest={isLatest}
            onCancel={onCancel}
          />
          <VariantFailureBox
            key={`${head.hash}:${head.selectedVariantIndex}:failure`}
            head={head}
            variant={variant}
            appState={appState}
            isLatest={isLatest}
          />
        </>
      )}
      <ImageLightbox image={enlarged} onClose={() => setEnlarged(null)} />
    </div>
  );
}
