import { Layers, Plus, X } from "lucide-react";
import type { ReactNode } from "react";
import { shownSize, type ShownTool } from "../config";
import { IconTile } from "./IconTile";

interface HomeSidebarProps {
  width: unknown;
  toolCount: number;
  editMode: boolean;
  myTools: ShownTool[];
  addable: ShownTool[];
  addOpen: boolean;
  onOpenAdd: () => void;
  onPin: (tool: ShownTool) => void;
  onUnpin: (tool: ShownTool) => void;
  onRowClick: (tool: ShownTool) => void;
  account: ReactNode;
}

/** The tool library row, "我的工具" with its add list, and the account button at the foot. */
export function HomeSidebar(props: HomeSidebarProps) {
  const { width, toolCount, editMode, myTools, addable, addOpen, onOpenAdd, onPin, onUnpin, onRowClick } =
    props;
  return (
    <aside
      className="flex shrink-0 flex-col border-r border-[#E8E8E3]"
      style={{ width: shownSize(width) }}
      aria-label="侧边栏"
    >
      <div className="min-h-0 flex-1 overflow-y-auto py-5">
        <div className="relative flex items-center gap-2 px-5 py-2 text-sm font-medium text-[#18181B]">
          {!editMode && (
            <span className="absolute left-0 top-1 h-7 w-[2px] bg-[#5B3DF5]" data-testid="library-bar" />
          )}
          <Layers size={16} aria-hidden="true" />
          <span className="flex-1">工具库</span>
          <span className="text-xs text-[#A1A1AA]" data-testid="tool-count">
            {toolCount}
          </span>
        </div>

        <h2 className="mt-6 px-5 text-xs font-medium text-[#A1A1AA]">我的工具</h2>
        <ul className="mt-2" aria-label="我的工具">
          {myTools.length === 0 && <li className="px-5 py-2 text-xs text-[#A1A1AA]">还没有添加工具</li>}
          {myTools.map((tool) => (
            <li key={tool.id} className="group flex items-center gap-1 px-3">
              <button
                type="button"
                onClick={() => onRowClick(tool)}
                title={tool.name}
                className="flex min-w-0 flex-1 items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm text-[#18181B] hover:bg-[#F4F4F0]"
              >
                <IconTile tool={tool} tile={26} glyph={16} picture={20} />
                <span className="truncate">{tool.name}</span>
              </button>
              {!editMode && (
                <button
                  type="button"
                  aria-label={`移除 ${tool.name}`}
                  onClick={() => onUnpin(tool)}
                  className="invisible rounded p-1 text-[#A1A1AA] hover:text-[#18181B] group-hover:visible"
                >
                  <X size={14} aria-hidden="true" />
                </button>
              )}
            </li>
          ))}
        </ul>

        <div className="mt-2 px-3">
          {addOpen ? (
            <ul aria-label="添加工具列表" className="rounded-md border border-[#E8E8E3] bg-white py-1">
              {addable.length === 0 && <li className="px-3 py-2 text-xs text-[#A1A1AA]">全部工具已添加</li>}
              {addable.map((tool) => (
                <li key={tool.id}>
                  <button
                    type="button"
                    onClick={() => onPin(tool)}
                    title={tool.name}
                    className="flex w-full items-center gap-2 px-3 py-1.5 text-left text-sm text-[#18181B] hover:bg-[#F4F4F0]"
                  >
                    <IconTile tool={tool} tile={18} glyph={12} picture={14} />
                    <span className="min-w-0 flex-1 truncate">{tool.name}</span>
                    <Plus size={14} className="text-[#A1A1AA]" aria-hidden="true" />
                  </button>
                </li>
              ))}
            </ul>
          ) : (
            <button
              type="button"
              onClick={onOpenAdd}
              className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-sm text-[#71717A] hover:bg-[#F4F4F0]"
            >
              <Plus size={14} aria-hidden="true" />
              添加工具
            </button>
          )}
        </div>
      </div>
      {props.account}
    </aside>
  );
}
