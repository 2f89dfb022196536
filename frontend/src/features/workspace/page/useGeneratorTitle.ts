import { useEffect } from "react";
import { useAppStore } from "../stores/appStore";
import { drawDottedIcon, generatorTitle, isDevelopmentHost } from "./generatorTitle";

/** The document title and icon follow the phase; a late icon drawing for an older phase is dropped. */
export function useGeneratorTitle(where: Pick<Location, "protocol" | "hostname"> = window.location): void {
  const coding = useAppStore((s) => s.appState === "CODING");
  const { protocol, hostname } = where;
  useEffect(() => {
    const phase = generatorTitle(coding ? "CODING" : "CODE_READY");
    const link = document.querySelector<HTMLLinkElement>('link[rel="icon"]');
    if (!isDevelopmentHost({ protocol, hostname })) {
      if (link) link.href = phase.icon;
      document.title = phase.title;
      return;
    }
    if (!link) return;
    let current = true;
    const image = new Image();
    image.crossOrigin = "anonymous";
    image.onload = () => {
      if (!current) return;
      let drawn: string | null = null;
      try {
        drawn = drawDottedIcon(image, phase.dot);
      } catch {
        drawn = null;
      }
      link.href = drawn ?? phase.icon;
    };
    image.onerror = () => {
      if (current) link.href = phase.icon;
    };
    image.src = phase.icon;
    return () => {
      current = false;
    };
  }, [coding, protocol, hostname]);
}
