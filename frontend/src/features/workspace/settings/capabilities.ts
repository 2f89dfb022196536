import { useEffect, useState } from "react";
import { fetchCapabilities } from "../api/capabilitiesApi";

/**
 * Asks the backend once whether it can render and check its own output. Null while pending; it stays
 * pending on any failure, and an answer that comes after the panel closed is dropped.
 */
export function useScreenshotPreviewCapability(): boolean | null {
  const [value, setValue] = useState<boolean | null>(null);
  useEffect(() => {
    const controller = new AbortController();
    fetchCapabilities(controller.signal)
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
