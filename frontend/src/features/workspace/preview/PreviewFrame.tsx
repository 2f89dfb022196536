import { useEffect, useMemo, useRef } from "react";
import { useThrottledValue } from "@/shared/lib/useThrottledValue";
import { PREVIEW_THROTTLE_MS } from "./constants";
import { pinBabelStandalone } from "./pinBabelStandalone";
import { previewLayout, useAreaSize, type PreviewDevice, type ViewMode } from "./usePreviewLayout";
import { usePreviewDocument } from "./usePreviewDocument";

export interface PreviewFrameProps {
  code: string;
  /** The code is still streaming in: more of it will be appended. */
  growing?: boolean;
  device: PreviewDevice;
  onScaleChange?: (scale: number) => void;
  viewMode?: ViewMode;
}

// Scripts run, but in an origin of their own: no storage, secrets or bridge rights of the
// interface, no top navigation, no popups, so no form reaches another window either.
export const PREVIEW_SANDBOX = "allow-scripts allow-forms allow-modals";

/** The live preview of generated code at desktop or mobile width. */
export function PreviewFrame({
  code,
  growing = false,
  device,
  onScaleChange,
  viewMode = "fit",
}: PreviewFrameProps) {
  const areaRef = useRef<HTMLDivElement>(null);
  const frameRef = useRef<HTMLIFrameElement>(null);
  const area = useAreaSize(areaRef);
  const layout = previewLayout(device, viewMode, area);

  const report = useRef(onScaleChange);
  useEffect(() => {
    report.current = onScaleChange;
  });
  useEffect(() => {
    report.current?.(layout.scale);
  }, [layout.scale]);

  const taken = useThrottledValue(code, PREVIEW_THROTTLE_MS);
  // Once per taken code, not on every render while chunks stream in.
  usePreviewDocument(
    frameRef,
    useMemo(() => pinBabelStandalone(taken), [taken]),
    growing || taken !== code,
  );

  const desktop = device === "desktop";
  return (
    <div
      ref={areaRef}
      data-testid={`preview-area-${device}`}
      className={
        desktop
          ? `relative h-full w-full ${viewMode === "fit" ? "overflow-hidden" : "overflow-auto"}`
          : "relative flex h-full w-full justify-center overflow-hidden bg-zinc-200 dark:bg-zinc-800"
      }
    >
      <iframe
        ref={frameRef}
        id={`preview-${device}`}
        title="Preview"
        sandbox={PREVIEW_SANDBOX}
        className="block shrink-0 border-0 bg-white"
        style={{
          width: `${layout.width}px`,
          height: `${layout.height}px`,
          ...(desktop ? { transform: `scale(${layout.scale})`, transformOrigin: "top left" } : {}),
        }}
      />
    </div>
  );
}
