import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useThrottledValue } from "@/shared/lib/useThrottledValue";
import { dropFrameLoads, loadFrameDocument } from "../frameLoads";

const FRAME_WIDTH = 1280;
const FRAME_HEIGHT = 550;

/**
 * A live miniature of an option's page. Generated code runs sandboxed without same-origin access,
 * so it can read nothing of the interface; the frame takes no pointer input, so clicks reach the tile.
 */
export function VariantThumbnail({ code, isSelected }: { code: string; isSelected: boolean }) {
  const box = useRef<HTMLDivElement>(null);
  const frameRef = useRef<HTMLIFrameElement>(null);
  const [scale, setScale] = useState(0.1);
  const shown = useThrottledValue(code, isSelected ? 300 : 2000);

  // Set by hand rather than as a prop: the document waits for its turn among the page's frames.
  useLayoutEffect(() => {
    const frame = frameRef.current;
    if (!frame || frame.getAttribute("srcdoc") === shown) return;
    loadFrameDocument(frame, "miniature", () => (frame.srcdoc = shown), shown === "");
  }, [shown]);
  useEffect(() => {
    const frame = frameRef.current;
    return () => {
      if (frame) dropFrameLoads(frame);
    };
  }, []);

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const measure = () => {
      const width = element.getBoundingClientRect().width;
      if (width > 0) setScale(width / FRAME_WIDTH);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  return (
    <div
      ref={box}
      className="relative w-full overflow-hidden bg-white"
      style={{ height: FRAME_HEIGHT * scale }}
    >
      <iframe
        ref={frameRef}
        title="variant-preview"
        sandbox="allow-scripts"
        tabIndex={-1}
        aria-hidden
        className="pointer-events-none absolute left-0 top-0 origin-top-left border-0"
        style={{ width: FRAME_WIDTH, height: FRAME_HEIGHT, transform: `scale(${scale})` }}
      />
    </div>
  );
}
