import { afterEach, describe, expect, it, vi } from "vitest";
import { stubFetch as stubRoutes, unreachable } from "@/test/fetchStub";
import { BackendError, backendFetch, backendJsonRequest, backendRequest } from "./backend";

/** Every request gets this one answer. */
function stubFetch(status: number, body = "", contentType = "application/json") {
  const answer = () =>
    new Response(status === 204 ? null : body, { status, headers: { "Content-Type": contentType } });
  return stubRoutes({ "GET *": answer, "POST *": answer, "DELETE *": answer }).fetchMock;
}

afterEach(() => vi.unstubAllGlobals());

describe("backend requests", () => {
  it("sends a body as JSON with its content type, and neither without one", async () => {
    const fetchMock = stubFetch(200, '{"id":"1"}');
    await expect(
      backendRequest("/api/design-systems", { method: "POST", body: { name: "A", content: "" } }),
    ).resolves.toEqual({
      id: "1",
    });
    await backendRequest("/api/design-systems");

    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe("http://127.0.0.1:7001/api/design-systems");
    expect(init).toMatchObject({
      method: "POST",
      body: '{"name":"A","content":""}',
      headers: { "Content-Type": "application/json" },
    });
    const plain = fetchMock.mock.calls[1][1]!;
    expect(plain.method).toBe("GET");
    expect(plain.body).toBeUndefined();
    expect(plain.headers).toBeUndefined();
  });

  it("adds a query, leaving out absent values", async () => {
    const fetchMock = stubFetch(200, "{}");
    await backendRequest("/agent-runs/r1", { query: { include_stream_deltas: false, skip: undefined } });
    expect(fetchMock.mock.calls[0][0]).toBe(
      "http://127.0.0.1:7001/agent-runs/r1?include_stream_deltas=false",
    );
  });

  it("yields nothing for 204", async () => {
    stubFetch(204);
    await expect(backendJsonRequest("/api/design-systems/x", { method: "DELETE" })).resolves.toBeUndefined();
  });

  it.each([
    ["the body text", 500, "database locked", "text", undefined, "database locked"],
    ["the design-system fallback", 502, "", "design", undefined, "Failed to update design systems"],
    ["detail", 404, '{"detail":"Run not found"}', "detail", undefined, "Run not found"],
    [
      "detail that is not text",
      422,
      '{"detail":[{"loc":["body"]}]}',
      "detail",
      undefined,
      '[{"loc":["body"]}]',
    ],
    ["no detail", 500, "<html>oops</html>", "detail", undefined, "HTTP 500"],
    ["no detail, with the caller's fallback", 500, "{}", "detail", "Request failed", "Request failed"],
  ] as const)("a refusal carries %s", async (_case, status, body, mode, fallbackMessage, message) => {
    stubFetch(status, body);
    const call =
      mode === "design"
        ? backendJsonRequest("/api/design-systems")
        : backendRequest("/x", { errorFrom: mode, fallbackMessage });
    const error = await call.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(BackendError);
    expect(error).toMatchObject({ message, status });
  });

  it("turns an unreachable backend and an unreadable answer into a BackendError", async () => {
    stubRoutes({ "GET *": unreachable });
    await expect(backendFetch("/api/capabilities")).rejects.toMatchObject({
      name: "BackendError",
      message: "Failed to fetch",
    });
    stubFetch(200, "<html>not json</html>", "text/html");
    await expect(backendRequest("/api/capabilities")).rejects.toBeInstanceOf(BackendError);
  });
});
