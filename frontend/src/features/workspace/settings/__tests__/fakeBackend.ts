import { vi } from "vitest";

export interface Call {
  method: string;
  url: string;
  body: unknown;
}

type Answer = { status: number; body?: unknown } | "network-error";
type Handler = (call: Call) => Answer | Promise<Answer>;

/**
 * Stands in for fetch: each request goes to the first handler whose "METHOD path" key matches, and
 * is recorded. Unknown requests answer 404, so a stray call shows up in the test as a failure.
 */
export function fakeBackend(handlers: Record<string, Handler>) {
  const calls: Call[] = [];
  const fetchMock = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input);
    const method = init?.method ?? "GET";
    const call: Call = {
      method,
      url,
      body: typeof init?.body === "string" ? JSON.parse(init.body) : undefined,
    };
    calls.push(call);
    const path = new URL(url).pathname;
    const handler = handlers[`${method} ${path}`] ?? handlers[`${method} *`];
    const answer = handler ? await handler(call) : { status: 404, body: "Not found" };
    if (answer === "network-error") throw new TypeError("Failed to fetch");
    const text =
      answer.body === undefined
        ? ""
        : typeof answer.body === "string"
          ? answer.body
          : JSON.stringify(answer.body);
    return new Response(answer.status === 204 ? null : text, { status: answer.status });
  });
  vi.stubGlobal("fetch", fetchMock);
  return { calls };
}
