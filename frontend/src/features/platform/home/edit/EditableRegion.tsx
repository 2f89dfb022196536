import type { CSSProperties, ElementType, MouseEvent, ReactNode } from "react";
import { sameSelection, selectionKey, selectionLabel, type EditSelection } from "../../config";
import { useEdit } from "./EditContext";

export const ACCENT = "#5B3DF5";
const HOVER_OUTLINE = "2px dashed rgba(91,61,245,0.5)";

export interface EditableRegionProps {
  selection: EditSelection;
  as?: ElementType;
  className?: string;
  style?: CSSProperties;
  children?: ReactNode;
}

function regionId(selection: EditSelection) {
  return selection.kind === "tool" ? `${selectionKey(selection)}:${selection.id}` : selection.kind;
}

/**
 * One editable element of the home. Outside edit mode it is the bare element; in edit mode a click
 * selects it (and only it), the selected one carries a solid outline and its tag, and the
 * innermost one under the pointer a dashed outline.
 */
export function EditableRegion({
  selection,
  as: Tag = "div",
  className,
  style,
  children,
}: EditableRegionProps) {
  const edit = useEdit();
  if (!edit.editMode) {
    return (
      <Tag className={className} style={style}>
        {children}
      </Tag>
    );
  }
  const id = regionId(selection);
  const selected = sameSelection(edit.selection, selection);
  const outline = selected ? `2px solid ${ACCENT}` : edit.hovered === id ? HOVER_OUTLINE : undefined;
  const label = selectionLabel(selection);

  return (
    <Tag
      className={className}
      style={{ ...style, position: "relative", outline, outlineOffset: 2, cursor: "pointer" }}
      data-edit-region={selectionKey(selection)}
      data-selected={selected || undefined}
      onClick={(event: MouseEvent) => {
        event.stopPropagation();
        event.preventDefault();
        edit.select(selection);
      }}
      onMouseOver={(event: MouseEvent) => {
        event.stopPropagation();
        if (edit.hovered !== id) edit.setHovered(id);
      }}
      onMouseLeave={() => {
        if (edit.hovered === id) edit.setHovered(null);
      }}
    >
      {children}
      {selected && label !== "" && (
        <span
          className="pointer-events-none absolute -top-5 right-0 z-10 whitespace-nowrap rounded px-1.5 py-0.5 text-[10px] font-medium leading-none text-white"
          style={{ background: ACCENT }}
        >
          {label}
        </span>
      )}
    </Tag>
  );
}
