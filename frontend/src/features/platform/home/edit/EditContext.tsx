import { createContext, useContext } from "react";
import type { EditSelection } from "../../config";

export interface EditContextValue {
  editMode: boolean;
  selection: EditSelection | null;
  select: (selection: EditSelection) => void;
  /** The region under the pointer (innermost), by its region id. */
  hovered: string | null;
  setHovered: (id: string | null) => void;
}

export const EditContext = createContext<EditContextValue>({
  editMode: false,
  selection: null,
  select: () => {},
  hovered: null,
  setHovered: () => {},
});

export function useEdit() {
  return useContext(EditContext);
}
