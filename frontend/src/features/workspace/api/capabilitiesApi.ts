import { backendRequest } from "@/shared/api/backend";

/** What the backend says it can do. */
export interface Capabilities {
  screenshot_preview: boolean;
}

/** GET /api/capabilities; the answer is the backend's own and may lack any field. */
export function fetchCapabilities(signal?: AbortSignal): Promise<Partial<Capabilities> | undefined> {
  return backendRequest<Partial<Capabilities> | undefined>("/api/capabilities", { signal });
}
