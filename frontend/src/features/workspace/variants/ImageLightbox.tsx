import { X, ZoomIn, ZoomOut } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type MouseEvent } from "react";
import {
  ZOOM_MAX,
  ZOOM_MIN,
  drawnSize,
  fitScale,
  resetZoom,
  zoomIn,
  zoomOut,
  type Size,
} from "./lightboxZoom";

const DRAG_THRESHOLD = 3;

/** An enlarged input image: zoom by the controls, pan by dragging, close by clicking beside it. */
export function ImageLightbox({ image, onClose }: { image: string | null; onClose: () => void }) {
  if (!image) return null;
  return <Viewer key={image} image={image} onClose={onClose} />;
}

function Viewer({ image, onClose }: { image: string; onClose: () => void }) {
  const area = useRef<HTMLDivElement>(null);
  const [natural, setNatural] = useState<Size | null>(null);
  const [fit, setFit] = useState<number | null>(null);
  const [zoom, setZoom] = useState(1);
  const [reset, setReset] = useState(1);
  const drag = useRef<{ x: number; y: number; left: number; top: number; moved: boolean } | null>(null);
  const dragged = useRef(false);
  const [grabbing, setGrabbing] = useState(false);

  const areaSize = (): Size => ({
    width: area.current?.clientWidth ?? 0,
    height: area.current?.clientHeight ?? 0,
  });

  const measure = useCallback(() => {
    if (natural) setFit(fitScale(areaSize(), natural));
  }, [natural]);

  useEffect(() => {
    measure();
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [measure]);

  function onLoad(event: React.SyntheticEvent<HTMLImageElement>) {
    const size = { width: event.currentTarget.naturalWidth, height: event.currentTarget.naturalHeight };
    const f = fitScale(areaSize(), size);
    setNatural(size);
    setFit(f);
    if (f !== null) {
      const z = resetZoom(areaSize(), size, f);
      setReset(z);
      setZoom(z);
    }
  }

  function onMouseDown(event: MouseEvent) {
    if (event.button !== 0 || !area.current) return;
    drag.current = {
      x: event.clientX,
      y: event.clientY,
      left: area.current.scrollLeft,
      top: area.current.scrollTop,
      moved: false,
    };
    setGrabbing(true);
  }
  function onMouseMove(event: MouseEvent) {
    const d = drag.current;
    if (!d || !area.current) return;
    const dx = event.clientX - d.x;
    const dy = event.clientY - d.y;
    if (Math.abs(dx) > DRAG_THRESHOLD || Math.abs(dy) > DRAG_THRESHOLD) d.moved = true;
    area.current.scrollLeft = d.left - dx;
    area.current.scrollTop = d.top - dy;
  }
  function endDrag() {
    if (drag.current?.moved) dragged.current = true;
    drag.current = null;
    setGrabbing(false);
  }
  function onAreaClick(event: MouseEvent) {
    if (dragged.current) {
      dragged.current = false;
      return;
    }
    if ((event.target as HTMLElement).tagName !== "IMG") onClose();
  }

  const size = natural && fit !== null ? drawnSize(natural, fit, zoom) : null;
  const button = "rounded-full p-2 text-white hover:bg-white/20 disabled:opacity-40";
  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-label="图片预览"
      className="fixed inset-0 z-50 bg-black/90 backdrop-blur-sm"
    >
      <div
        ref={area}
        data-testid="lightbox-area"
        className={`absolute inset-0 overflow-auto ${grabbing ? "cursor-grabbing" : "cursor-grab"}`}
        onMouseDown={onMouseDown}
        onMouseMove={onMouseMove}
        onMouseUp={endDrag}
        onMouseLeave={endDrag}
        onClick={onAreaClick}
      >
        <div
          className="flex min-h-full min-w-full items-center justify-center p-8"
          style={{ width: "max-content" }}
        >
          <img
            src={image}
            alt=""
            draggable={false}
            onLoad={onLoad}
            style={size ? { width: size.width, height: size.height } : { visibility: "hidden" }}
            className="max-w-none select-none"
          />
        </div>
      </div>
      <div
        className="absolute bottom-6 left-1/2 flex -translate-x-1/2 items-center gap-1 rounded-full bg-zinc-900/90 px-2 py-1"
        onClick={(e) => e.stopPropagation()}
        onMouseDown={(e) => e.stopPropagation()}
        onKeyDown={(e) => e.stopPropagation()}
      >
        <button
          type="button"
          aria-label="Zoom out"
          className={button}
          disabled={zoom <= ZOOM_MIN}
          onClick={() => setZoom(zoomOut)}
        >
          <ZoomOut size={16} aria-hidden />
        </button>
        <button
          type="button"
          title="Reset zoom"
          className="min-w-14 px-2 text-sm tabular-nums text-white"
          onClick={() => setZoom(reset)}
        >
          {Math.round(zoom * 100)}%
        </button>
        <button
          type="button"
          aria-label="Zoom in"
          className={button}
          disabled={zoom >= ZOOM_MAX}
          onClick={() => setZoom(zoomIn)}
        >
          <ZoomIn size={16} aria-hidden />
        </button>
        <button
          type="button"
          title="Fit to screen"
          className="px-2 text-sm text-white"
          onClick={() => setZoom(1)}
        >
          Fit
        </button>
        <button type="button" aria-label="Close" className={button} onClick={onClose}>
          <X size={16} aria-hidden />
        </button>
      </div>
    </div>
  );
}
