import { useEffect, useRef, type MouseEvent } from "react";

export const RESIZE_MIN_HEIGHT = 72;
export const DEFAULT_CARD_HEIGHT = 220;

/**
 * Height drags: a press records the pointer and the start height; every move anywhere in the
 * window reports the new height (at least 72, whole pixels); the release ends the drag.
 */
export function useResizeDrag() {
  const stop = useRef<(() => void) | null>(null);
  useEffect(() => () => stop.current?.(), []);

  return function startDrag(event: MouseEvent, startHeight: number, apply: (height: number) => void) {
    event.preventDefault();
    event.stopPropagation();
    stop.current?.();
    const startY = event.clientY;
    const move = (e: globalThis.MouseEvent) => {
      apply(Math.max(RESIZE_MIN_HEIGHT, Math.round(startHeight + e.clientY - startY)));
    };
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
      stop.current = null;
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
    stop.current = up;
  };
}
