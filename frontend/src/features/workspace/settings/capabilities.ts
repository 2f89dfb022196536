import { useEffect, useState } from "react";
import { backendRequest } from "@/shared/api/backend";

/** What the backend says it can do. */
export interface Capabilities {
  screenshot_preview: boolean;
}

/**
 * Asks the backend once whether it can render and check its own output. Null while pending; it stays
 * pending on any failure, and an answer that comes after the panel closed is dropped.
 */
export function useScreenshotPreviewCapability(): boolean | null {
  const [value, setValue] = useState<boolean | null>(null);
  useEffect(() => {
    const controller = new AbortController();
    backendRequest<Partial<Capabilities> | undefined>("/api/capabilities", { signal: controller.signal })
      .then((answer) => {
        const flag = answer?.screenshot_preview;
        if (!controller.signal.aborted && typeof flag === "boolean") setValue(flag);
      })
      .catch(() => {
        // The display simply stays pending.
      });
    return () => controller.abort();
  }, []);
  return value;
}
