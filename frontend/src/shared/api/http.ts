/**
 * The HTTP layer under both service clients (the generation backend's and the platform's): one
 * way to send a request (a JSON body or a form), one error type, one reading of an answer's body
 * and its `detail`. The clients keep their own bases, headers and fallback texts.
 */
import { isPlainObject } from "@/shared/lib/guards";

/** A failed request: `message` is the text to show, `status` the HTTP status when an answer came. */
export class HttpError extends Error {
  readonly status: number | undefined;

  constructor(message: string, status?: number) {
    super(message);
    this.name = "HttpError";
    this.status = status;
  }
}

/** The JSON value of a body text; undefined for an empty text or one that is not JSON. */
export function parseJson(text: string): unknown {
  if (text === "") return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/**
 * The `detail` member of a JSON object answer as the text to show: a text as it stands, any other
 * value as its JSON text (never "[object Object]"). Undefined when the body has no such member, and
 * with `blankIsNone` also when the member is null or the empty text.
 */
export function readDetail(body: unknown, { blankIsNone = false } = {}): string | undefined {
  if (!isPlainObject(body) || !("detail" in body)) return undefined;
  const detail = body.detail;
  if (blankIsNone && (detail === null || detail === undefined || detail === "")) return undefined;
  if (typeof detail === "string") return detail;
  return JSON.stringify(detail) ?? String(detail);
}

export interface HttpRequestInit {
  method?: string;
  headers?: Record<string, string>;
  /** Sent as JSON text, a `FormData` as its multipart form; without it the request has no body. */
  body?: unknown;
  signal?: AbortSignal;
  credentials?: RequestCredentials;
  cache?: RequestCache;
}

/** Sends one request; a network failure rejects with the webview's own error. */
export function sendJson(url: string, init: HttpRequestInit = {}): Promise<Response> {
  const request: RequestInit = { method: init.method ?? "GET" };
  if (init.headers) request.headers = init.headers;
  if (init.body instanceof FormData) request.body = init.body;
  else if (init.body !== undefined) request.body = JSON.stringify(init.body);
  if (init.signal) request.signal = init.signal;
  if (init.credentials) request.credentials = init.credentials;
  if (init.cache) request.cache = init.cache;
  return fetch(url, request);
}

/** The body text of an answer, or the empty text when it cannot be read. */
export async function readText(response: Response): Promise<string> {
  try {
    return await response.text();
  } catch {
    return "";
  }
}
