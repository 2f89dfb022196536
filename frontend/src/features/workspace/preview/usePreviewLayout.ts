import { useLayoutEffect, useState, type RefObject } from "react";
import { DESKTOP_PREVIEW_WIDTH, MOBILE_PREVIEW_WIDTH } from "./constants";

export type PreviewDevice = "desktop" | "mobile";
export type ViewMode = "fit" | "actual";

export interface PreviewLayout {
  scale: number;
  /** The frame's size before scaling, in CSS px. */
  width: number;
  height: number;
}

export function previewLayout(
  device: PreviewDevice,
  viewMode: ViewMode,
  area: { width: number; height: number },
): PreviewLayout {
  if (device === "mobile") return { scale: 1, width: MOBILE_PREVIEW_WIDTH, height: area.height };
  const scale = viewMode === "fit" ? Math.min(1, area.width / DESKTOP_PREVIEW_WIDTH) : 1;
  return {
    scale,
    width: DESKTOP_PREVIEW_WIDTH,
    height: scale === 0 ? area.height : area.height / scale,
  };
}

/** The area's size, measured at once and again whenever the window or the area changes size. */
export function useAreaSize(ref: RefObject<HTMLElement | null>): { width: number; height: number } {
  const [size, setSize] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const area = ref.current;
    if (!area) return;
    const measure = () => {
      const next = { width: area.clientWidth, height: area.clientHeight };
      setSize((old) => (old.width === next.width && old.height === next.height ? old : next));
    };
    measure();
    window.addEventListener("resize", measure);
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(area);
    return () => {
      window.removeEventListener("resize", measure);
      observer?.disconnect();
    };
  }, [ref]);
  return size;
}
