import { backendFetch, backendHttpUrl, backendRequest } from "@/shared/api/backend";

/** Every evaluation call: a JSON answer, failures carrying the answer's `detail`. */
export function evalsRequest<T>(
  path: string,
  options: Parameters<typeof backendRequest>[1] = {},
): Promise<T> {
  return backendRequest<T>(path, { errorFrom: "detail", fallbackMessage: "Request failed", ...options });
}

export const enc = encodeURIComponent;

export function runOutputUrl(runId: string): string {
  return backendHttpUrl(`/agent-runs/${enc(runId)}/output`);
}

export function assetUrl(path: string): string {
  return backendHttpUrl(path);
}

export { backendFetch };

export interface EvalSetEntry {
  name: string;
  display_name: string;
  image_count: number;
}

export interface EvalSession {
  session_id: string;
  name: string;
  eval_set: string;
  is_active: boolean;
  created_at: string;
}
