import { useEffect } from "react";

/**
 * A file dropped outside a drop area must not make the page navigate to it (the whole workspace
 * would be gone). Drop areas handle their own events first; anything that reaches the window
 * unhandled is refused here.
 */
export function useIgnoreStrayDrops(): void {
  useEffect(() => {
    const refuse = (event: DragEvent) => {
      if (!event.dataTransfer?.types.includes("Files")) return;
      if (event.defaultPrevented) return;
      event.preventDefault();
      if (event.type === "dragover") event.dataTransfer.dropEffect = "none";
    };
    window.addEventListener("dragover", refuse);
    window.addEventListener("drop", refuse);
    return () => {
      window.removeEventListener("dragover", refuse);
      window.removeEventListener("drop", refuse);
    };
  }, []);
}
