import { useEffect } from "react";
import { useAppStore } from "../stores/appStore";

/** Escape anywhere on the page leaves select mode; with select mode off it does nothing. */
export function useEscapeLeavesSelectMode(): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      const app = useAppStore.getState();
      if (app.inSelectAndEditMode) app.disableInSelectAndEditMode();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}
