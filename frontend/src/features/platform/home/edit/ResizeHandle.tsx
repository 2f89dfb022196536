import type { MouseEvent } from "react";
import { ACCENT } from "./EditableRegion";

/** The accent square at a block's lower right corner that drags its height. */
export function ResizeHandle({ onStart }: { onStart: (event: MouseEvent) => void }) {
  return (
    <span
      role="presentation"
      title="拖拽调整高度"
      data-resize-handle=""
      onMouseDown={onStart}
      // The press already selected; the click that follows must not select the region around.
      onClick={(event) => event.stopPropagation()}
      className="absolute bottom-1 right-1 z-10 flex h-4 w-4 items-center justify-center rounded-sm border border-white text-[12px] font-bold leading-none text-white"
      style={{ background: ACCENT, cursor: "nwse-resize" }}
    >
      +
    </span>
  );
}
