import { HttpError, parseJson, readDetail, sendJson } from "@/shared/api/http";
import { getToken } from "./AuthSession";
import { withPlatformTimeLimit } from "./timeLimit";

export {
  PLATFORM_REQUEST_TIMEOUT_MS,
  PLATFORM_TIMEOUT_MESSAGE,
  PlatformTimeoutError,
  withPlatformTimeLimit,
} from "./timeLimit";

export const PLATFORM_BASE_URL = "http://127.0.0.1:7002";

/** The failure of a platform request; `message` is the text the screens show. */
export class PlatformError extends HttpError {
  constructor(message: string, status?: number) {
    super(message, status);
    this.name = "PlatformError";
  }
}

export type HttpMethod = "GET" | "POST" | "PUT";

export interface PlatformRequestOptions {
  /** The message of a refusal whose body has no `detail`; by default "HTTP {status}". */
  fallbackMessage?: (status: number) => string;
}

/**
 * One request to the platform service. Resolves with the parsed JSON body, or undefined when the
 * answer has none; rejects with a PlatformError carrying the service's `detail` or "HTTP {status}".
 * Network failures reject with the webview's own error, a service that does not finish in time with
 * a PlatformTimeoutError. A `FormData` body goes as its multipart form, which sets its own content
 * type; any other body as JSON.
 */
export function platformRequest<T = unknown>(
  method: HttpMethod,
  path: string,
  body?: unknown,
  options: PlatformRequestOptions = {},
): Promise<T> {
  const headers: Record<string, string> =
    body instanceof FormData ? {} : { "Content-Type": "application/json" };
  const token = getToken();
  if (token) headers.Authorization = `Bearer ${token}`;

  return withPlatformTimeLimit(async (signal) => {
    const response = await sendJson(PLATFORM_BASE_URL + path, {
      method,
      headers,
      body,
      credentials: "omit",
      signal,
    });
    const parsed = parseJson(await response.text());
    if (!response.ok) {
      const fallback = options.fallbackMessage?.(response.status) ?? `HTTP ${response.status}`;
      throw new PlatformError(readDetail(parsed) ?? fallback, response.status);
    }
    return parsed as T;
  });
}
