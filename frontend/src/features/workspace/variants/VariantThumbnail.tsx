import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useThrottledValue } from "@/shared/lib/useThrottledValue";
import { FrameDocument } from "../frameDocument";
import { streamedDocument } from "../frameWriter";

const FRAME_WIDTH = 1280;
const FRAME_HEIGHT = 550;

/**
 * A live miniature of an option's page. Generated code runs sandboxed without same-origin access,
 * so it can read nothing of the interface; the frame takes no pointer input, so clicks reach the tile.
 */
export function VariantThumbnail({
  code,
  isSelected,
  growing = false,
}: {
  code: string;
  isSelected: boolean;
  /** The option's code is still streaming in. */
  growing?: boolean;
}) {
  const box = useRef<HTMLDivElement>(null);
  const frameRef = useRef<HTMLIFrameElement>(null);
  const frameDoc = useRef<FrameDocument | null>(null);
  const [scale, setScale] = useState(0.1);
  const shown = useThrottledValue(code, isSelected ? 300 : 2000);
  const stillGrowing = growing || shown !== code;

  // Set by hand rather than as a prop: the document waits for its turn among the page's frames.
  useLayoutEffect(() => {
    const frame = frameRef.current;
    if (!frame) return;
    frameDoc.current ??= new FrameDocument(frame, "miniature", {
      whole: (text) => text,
      streamed: (token) => streamedDocument(token),
    });
    frameDoc.current.show(shown, stillGrowing);
  }, [shown, stillGrowing]);
  useEffect(() => frameDoc.current?.listen(), []);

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
