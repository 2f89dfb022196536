import { create } from "zustand";
import type { SelectedElement } from "../types";

interface PreviewDocumentState {
  /** The document the preview frame shows now; null while no frame shows one. */
  documentId: string | null;
}

/** Which loaded document the preview frame shows, so a pick can be told apart from a stale one. */
export const usePreviewDocumentStore = create<PreviewDocumentState>()(() => ({ documentId: null }));

/** A pick is still attached while the frame still shows the document it came from. */
export function isSelectionAttached(element: SelectedElement): boolean {
  const shown = usePreviewDocumentStore.getState().documentId;
  return shown !== null && element.documentId === shown;
}
