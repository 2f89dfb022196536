import { useEffect, useRef, useState, type MouseEvent, type PointerEvent, type WheelEvent } from "react";
import type { Picture } from "./EvalsLightbox";
import {
  doubleClick,
  fitScale,
  fitted,
  keyView,
  STEP,
  wheelFactor,
  zoomAt,
  type ViewState,
} from "./lightboxMath";

const DRAG_THRESHOLD = 3;

/** The viewer over a dark backdrop: zoom about the pointer, pan by dragging, step, close. */
export function PictureViewer({
  picture,
  position,
  onStep,
  onClose,
}: {
  picture: Picture;
  position: [number, number];
  onStep: (by: number) => void;
  onClose: () => void;
}) {
  const area = useRef<HTMLDivElement>(null);
  const [fit, setFit] = useState(1);
  const [view, setView] = useState<ViewState>(fitted(1));
  const drag = useRef<{ x: number; y: number; moved: boolean } | null>(null);
  const dragged = useRef(false);
  const [index, count] = position;

  // Page scrolling stays locked while the viewer is open.
  useEffect(() => {
    const before = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    return () => {
      document.body.style.overflow = before;
    };
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
      else if (e.key === "ArrowLeft" && count > 1) onStep(-1);
      else if (e.key === "ArrowRight" && count > 1) onStep(1);
      else {
        const next = keyView(e.key, view, fit);
        if (!next) return;
        setView(next);
      }
      e.preventDefault();
      e.stopPropagation();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [view, fit, count, onStep, onClose]);

  const pointAt = (e: { clientX: number; clientY: number }) => {
    const box = area.current?.getBoundingClientRect();
    if (!box) return { x: 0, y: 0 };
    return { x: e.clientX - box.left - box.width / 2, y: e.clientY - box.top - box.height / 2 };
  };

  function onLoad(e: React.SyntheticEvent<HTMLImageElement>) {
    const img = e.currentTarget;
    const f = fitScale(
      { width: area.current?.clientWidth ?? 0, height: area.current?.clientHeight ?? 0 },
      { width: img.naturalWidth, height: img.naturalHeight },
    );
    setFit(f);
    setView(fitted(f));
  }

  function onPointerDown(e: PointerEvent) {
    if (e.button !== 0) return;
    drag.current = { x: e.clientX, y: e.clientY, moved: false };
  }
  function onPointerMove(e: PointerEvent) {
    const d = drag.current;
    if (!d) return;
    const dx = e.clientX - d.x;
    const dy = e.clientY - d.y;
    if (!d.moved && Math.hypot(dx, dy) < DRAG_THRESHOLD) return;
    d.moved = true;
    d.x = e.clientX;
    d.y = e.clientY;
    setView((v) => ({ ...v, x: v.x + dx, y: v.y + dy }));
  }
  function onPointerUp() {
    dragged.current = drag.current?.moved ?? false;
    drag.current = null;
  }
  function onBackdropClick(e: MouseEvent) {
    if (dragged.current) {
      dragged.current = false;
      return;
    }
    if (e.target === e.currentTarget) onClose();
  }

  const button = "rounded px-2 py-0.5 hover:bg-white/20";
  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-label="Picture viewer"
      className="fixed inset-0 z-50 bg-black/90"
    >
      <div
        ref={area}
        data-testid="viewer-area"
        className="absolute inset-0 cursor-grab overflow-hidden"
        onClick={onBackdropClick}
        onWheel={(e: WheelEvent) => setView((v) => zoomAt(v, wheelFactor(e.deltaY), fit, pointAt(e)))}
        onDoubleClick={(e) => setView((v) => doubleClick(v, fit, pointAt(e)))}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerLeave={onPointerUp}
      >
        <img
          src={picture.src}
          alt={picture.text}
          draggable={false}
          onLoad={onLoad}
          className="absolute left-1/2 top-1/2 max-w-none select-none"
          style={{
            transform: `translate(-50%, -50%) translate(${view.x}px, ${view.y}px) scale(${view.scale})`,
          }}
        />
      </div>
      <div className="absolute bottom-4 left-1/2 flex -translate-x-1/2 items-center gap-2 rounded bg-zinc-900/90 px-3 py-1 text-sm text-white">
        <button
          type="button"
          aria-label="Zoom out"
          className={button}
          onClick={() => setView(zoomAt(view, 1 / STEP, fit))}
        >
          −
        </button>
        <span className="w-12 text-center tabular-nums" data-testid="viewer-zoom">
          {Math.round(view.scale * 100)}%
        </span>
        <button
          type="button"
          aria-label="Zoom in"
          className={button}
          onClick={() => setView(zoomAt(view, STEP, fit))}
        >
          +
        </button>
        <button type="button" className={button} onClick={() => setView(fitted(fit))}>
          Fit
        </button>
        <button type="button" className={button} onClick={() => setView(zoomAt(view, 1 / view.scale, fit))}>
          1:1
        </button>
        <a href={picture.src} target="_blank" rel="noopener noreferrer" className={button}>
          Open
        </a>
        <span className="tabular-nums">
          {index} / {count}
        </span>
        {picture.text && <span className="max-w-xs truncate">{picture.text}</span>}
        <button type="button" aria-label="Close" className={button} onClick={onClose}>
          ✕
        </button>
      </div>
    </div>
  );
}
