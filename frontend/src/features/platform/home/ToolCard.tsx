import type { MouseEvent } from "react";
import { shownSize, shownText, type EditSelection, type ShownTool, type ToolField } from "../config";
import { IconTile } from "./IconTile";
import { EditableRegion } from "./edit/EditableRegion";
import { ResizeHandle } from "./edit/ResizeHandle";

interface ToolCardProps {
  tool: ShownTool;
  editMode: boolean;
  onOpen: (tool: ShownTool) => void;
  onResizeStart: (event: MouseEvent, tool: ShownTool) => void;
}

function part(id: string, field: ToolField): EditSelection {
  return { kind: "tool", id, field };
}

/** One tool of the library: icon, name, status and features left; description, price and button right. */
export function ToolCard({ tool, editMode, onOpen, onResizeStart }: ToolCardProps) {
  const online = tool.status === "online";
  const label = typeof tool.buttonText === "string" && tool.buttonText !== "" ? tool.buttonText : "添加工具";
  // The description sits beside the 380 px column where there is room and wraps below it on a
  // narrow canvas (the console's at 1024 px), never squeezed to a character per line.
  return (
    <EditableRegion
      as="article"
      selection={part(tool.id, "resize")}
      className="flex flex-wrap gap-x-10 gap-y-4 border-b border-[#E8E8E3] pb-[30px]"
      style={{ minHeight: shownSize(tool.cardHeight) }}
    >
      <div className="flex w-[380px] max-w-full shrink-0 flex-col gap-3">
        <EditableRegion selection={part(tool.id, "icon")} className="self-start">
          <IconTile tool={tool} tile={40} glyph={18} picture={30} />
        </EditableRegion>
        <EditableRegion
          as="h3"
          selection={part(tool.id, "name")}
          className="text-[28px] font-bold leading-tight text-[#18181B]"
        >
          {tool.name}
        </EditableRegion>
        <EditableRegion
          selection={part(tool.id, "status")}
          className="flex items-center gap-1.5 self-start text-xs text-[#16A34A]"
        >
          {online && <span className="h-1.5 w-1.5 rounded-full bg-[#16A34A]" />}
          {online ? "已上架" : "未上架"}
        </EditableRegion>
        <EditableRegion
          as="ul"
          selection={part(tool.id, "features")}
          className="flex flex-wrap gap-x-3 gap-y-1 self-start"
        >
          {tool.features.map((feature, index) => (
            <li key={`${index}-${feature}`} className="text-xs text-[#5B3DF5] underline underline-offset-4">
              {feature}
            </li>
          ))}
        </EditableRegion>
      </div>
      <div className="flex min-w-[240px] flex-1 basis-[240px] flex-col gap-4">
        <EditableRegion
          as="p"
          selection={part(tool.id, "description")}
          className="text-sm leading-[2] text-[#52525B]"
        >
          {tool.description}
        </EditableRegion>
        <div className="mt-auto flex items-center justify-between gap-4">
          <EditableRegion as="p" selection={part(tool.id, "priceNote")} className="text-xs text-[#A1A1AA]">
            {shownText(tool.priceNote)}
          </EditableRegion>
          <EditableRegion selection={part(tool.id, "buttonText")}>
            <button
              type="button"
              onClick={() => {
                if (!editMode) onOpen(tool);
              }}
              className="rounded-lg bg-[#18181B] px-5 py-2 text-sm font-medium text-white hover:bg-[#5B3DF5]"
            >
              {label}
            </button>
          </EditableRegion>
        </div>
      </div>
      {editMode && <ResizeHandle onStart={(event) => onResizeStart(event, tool)} />}
    </EditableRegion>
  );
}
