import { getToken } from "./AuthSession";

export const PLATFORM_BASE_URL = "http://127.0.0.1:7002";

/** The failure of a platform request; `message` is the text the screens show. */
export class PlatformError extends Error {
  /** The HTTP status when an answer came. */
  readonly status: number | undefined;

  constructor(message: string, status?: number) {
    super(message);
    this.name = "PlatformError";
    this.status = status;
  }
}

export type HttpMethod = "GET" | "POST" | "PUT";

function parseBody(text: string): unknown {
  if (text === "") return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** A `detail` that is not a text is shown as its JSON text rather than "[object Object]". */
function detailText(detail: unknown): string {
  if (typeof detail === "string") return detail;
  return JSON.stringify(detail) ?? String(detail);
}

/**
 * One request to the platform service. Resolves with the parsed JSON body, or undefined when the
 * answer has none; rejects with a PlatformError carrying the service's `detail` or "HTTP {status}".
 * Network failures reject with the webview's own error.
 */
export async function platformRequest<T = unknown>(
  method: HttpMethod,
  path: string,
  body?: unknown,
): Promise<T> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  const token = getToken();
  if (token) headers.Authorization = `Bearer ${token}`;

  const response = await fetch(PLATFORM_BASE_URL + path, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
    credentials: "omit",
  });
  const parsed = parseBody(await response.text());

  if (!response.ok) {
    if (parsed !== null && typeof parsed === "object" && !Array.isArray(parsed) && "detail" in parsed) {
      throw new PlatformError(detailText((parsed as { detail: unknown }).detail), response.status);
    }
    throw new PlatformError(`HTTP ${response.status}`, response.status);
  }
  return parsed as T;
}
