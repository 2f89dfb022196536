import { vi } from "vitest";
import { WAIT } from "./timeScale";

/** A JSON answer; statuses that carry no body get none. */
export function json(body: unknown, status = 200): Response {
  const empty = body === undefined || status === 204 || status === 205 || status === 304;
  return new Response(empty ? null : JSON.stringify(body), {
    status,
    headers: { "Content-Type": "application/json" },
  });
}

/** A route answer for a service that cannot be reached. */
export const unreachable = (): Promise<Response> => Promise.reject(new TypeError("Failed to fetch"));

/**
 * A route answer for a service that takes the request and never answers; like fetch, it gives up
 * when the request is aborted.
 */
export function silent(request: SeenRequest): Promise<Response> {
  return new Promise((_, reject) => {
    request.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
  });
}

export interface SeenRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: unknown;
  signal?: AbortSignal;
}

type Handler = (request: SeenRequest) => Response | Promise<Response>;

/**
 * Stands in for fetch. Routes are "METHOD /path" (query ignored), or "METHOD *" for any path; a
 * route is a handler or a plain body answered as JSON. Anything else answers 404, so a stray call
 * shows up in the test. Every request is recorded in `seen`.
 */
export function stubFetch(routes: Record<string, Handler | unknown>) {
  const seen: SeenRequest[] = [];
  const given: Response[] = [];
  let unsettled = 0;
  const fetchMock = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input);
    const request: SeenRequest = {
      method: init?.method ?? "GET",
      url,
      headers: { ...(init?.headers as Record<string, string>) },
      body: typeof init?.body === "string" ? JSON.parse(init.body) : init?.body,
    };
    if (init?.signal) request.signal = init.signal;
    seen.push(request);
    const path = new URL(url).pathname;
    const route = routes[`${request.method} ${path}`] ?? routes[`${request.method} *`];
    const answer =
      route === undefined
        ? json({ detail: "not found" }, 404)
        : typeof route === "function"
          ? (route as Handler)(request)
          : json(route);
    // Noted on the side, so the caller gets the answer exactly when it would without the note.
    unsettled++;
    void Promise.resolve(answer)
      .then((response) => given.push(response))
      .catch(() => {})
      .finally(() => unsettled--);
    return answer;
  });
  vi.stubGlobal("fetch", fetchMock);
  return {
    seen,
    fetchMock,
    paths: () => seen.map((r) => `${r.method} ${new URL(r.url).pathname}`),
    /** Resolves once every answer given so far has come and been read by its caller. */
    answersRead: () =>
      vi.waitFor(() => {
        if (unsettled > 0 || !given.every((r) => r.bodyUsed)) throw new Error("an answer is still unread");
      }, WAIT),
  };
}

/** A promise whose settling the test controls. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** A plain-text answer, as a server error page or a proxy sends it. */
export function text(body: string, status = 200): Response {
  return new Response(body, { status });
}
