/**
 * The one request layer for the generation backend. Every HTTP call and every WebSocket address of
 * the interface is built here, so the base addresses and the error rules live in one place.
 */
import { HttpError, parseJson, readDetail, readText, sendJson } from "./http";

export const BACKEND_HTTP_BASE = "http://127.0.0.1:7001";
export const BACKEND_WS_BASE = "ws://127.0.0.1:7001";

/** Where a failed answer's message comes from; the callers differ by endpoint. */
export type ErrorSource = "text" | "detail";

/** A failed backend request; `status` is undefined when no answer arrived. */
export class BackendError extends HttpError {
  constructor(message: string, status?: number) {
    super(message, status);
    this.name = "BackendError";
  }
}

export interface BackendRequestOptions {
  method?: string;
  /** Sent as JSON text with "Content-Type: application/json"; without it no body and no header. */
  body?: unknown;
  query?: Record<string, string | number | boolean | undefined>;
  signal?: AbortSignal;
  /** Read the message of a failed answer from its body text (default) or its JSON `detail`. */
  errorFrom?: ErrorSource;
  /** The message when the failed answer gives none; default "HTTP " and the status. */
  fallbackMessage?: string;
}

export function backendHttpUrl(path: string, query?: BackendRequestOptions["query"]): string {
  const url = BACKEND_HTTP_BASE + path;
  if (!query) return url;
  const params = new URLSearchParams();
  for (const [name, value] of Object.entries(query)) {
    if (value !== undefined) params.set(name, String(value));
  }
  const text = params.toString();
  return text ? `${url}${url.includes("?") ? "&" : "?"}${text}` : url;
}

export function backendWsUrl(path: string): string {
  return BACKEND_WS_BASE + path;
}

// Who waits for the backend to come up (the design-system catalogue after a failed load).
const answerListeners = new Set<() => void>();

/** Calls `listener` each time the backend answers a request or accepts a socket; returns the unsubscribe. */
export function onBackendAnswer(listener: () => void): () => void {
  answerListeners.add(listener);
  return () => answerListeners.delete(listener);
}

/** The backend has answered: whatever the status, it is up. */
export function noteBackendAnswered(): void {
  for (const listener of [...answerListeners]) listener();
}

async function messageOf(response: Response, options: BackendRequestOptions): Promise<string> {
  const fallback = options.fallbackMessage ?? `HTTP ${response.status}`;
  const text = await readText(response);
  if (options.errorFrom !== "detail") return text || fallback;
  return readDetail(parseJson(text), { blankIsNone: true }) ?? fallback;
}

/**
 * Sends one request and returns the raw answer when its status is 2xx. A network failure or any
 * other status throws a `BackendError` with the message chosen by `errorFrom`.
 */
export async function backendFetch(path: string, options: BackendRequestOptions = {}): Promise<Response> {
  const { method, body, signal } = options;
  const headers = body === undefined ? undefined : { "Content-Type": "application/json" };
  let response: Response;
  try {
    response = await sendJson(backendHttpUrl(path, options.query), { method, headers, body, signal });
  } catch (error) {
    if (error instanceof DOMException && error.name === "AbortError") throw error;
    throw new BackendError(error instanceof Error ? error.message : String(error));
  }
  noteBackendAnswered();
  if (!response.ok) throw new BackendError(await messageOf(response, options), response.status);
  return response;
}

/**
 * A JSON request: the parsed JSON answer, or undefined for 204 or an empty body. An answer that is
 * not JSON fails like a refused one.
 */
export async function backendRequest<T>(path: string, options: BackendRequestOptions = {}): Promise<T> {
  const response = await backendFetch(path, options);
  if (response.status === 204) return undefined as T;
  const text = await response.text();
  const parsed = parseJson(text);
  if (text !== "" && parsed === undefined) {
    throw new BackendError("The backend sent an answer that is not JSON", response.status);
  }
  return parsed as T;
}

/** The design-system calls: the failed answer's body text, else "Failed to update design systems". */
export function backendJsonRequest<T>(
  path: string,
  options: { method?: string; body?: unknown } = {},
): Promise<T> {
  return backendRequest<T>(path, {
    ...options,
    errorFrom: "text",
    fallbackMessage: "Failed to update design systems",
  });
}
