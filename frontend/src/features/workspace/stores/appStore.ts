import { create } from "zustand";
import type { AppState, SelectedElement } from "../types";

export interface AppStoreState {
  appState: AppState;
  updateInstruction: string;
  updateImages: string[];
  inSelectAndEditMode: boolean;
  selectedElement: SelectedElement | null;
}

export interface AppStore extends AppStoreState {
  setAppState: (state: AppState) => void;
  setUpdateInstruction: (text: string) => void;
  setUpdateImages: (images: string[]) => void;
  setSelectedElement: (element: SelectedElement | null) => void;
  toggleInSelectAndEditMode: () => void;
  disableInSelectAndEditMode: () => void;
}

export const initialAppState: AppStoreState = {
  appState: "INITIAL",
  updateInstruction: "",
  updateImages: [],
  inSelectAndEditMode: false,
  selectedElement: null,
};

/** The workspace's screens: phase, pending edit and select mode. Lives as long as the loaded page. */
export const useAppStore = create<AppStore>()((set) => ({
  ...initialAppState,
  setAppState: (appState) => set({ appState }),
  setUpdateInstruction: (updateInstruction) => set({ updateInstruction }),
  setUpdateImages: (updateImages) => set({ updateImages }),
  setSelectedElement: (selectedElement) => set({ selectedElement }),
  toggleInSelectAndEditMode: () =>
    set((s) =>
      s.inSelectAndEditMode
        ? { inSelectAndEditMode: false, selectedElement: null }
        : { inSelectAndEditMode: true },
    ),
  disableInSelectAndEditMode: () => set({ inSelectAndEditMode: false, selectedElement: null }),
}));
