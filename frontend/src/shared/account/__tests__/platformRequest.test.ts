import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { saveSession } from "../AuthSession";
import {
  createPayOrder,
  deactivateAccount,
  getPayOrder,
  getTransactions,
  loginWithSms,
} from "../platformApi";
import {
  PLATFORM_BASE_URL,
  PLATFORM_REQUEST_TIMEOUT_MS,
  PLATFORM_TIMEOUT_MESSAGE,
  PlatformError,
  PlatformTimeoutError,
  platformRequest,
} from "../platformRequest";
import { freshProtectedStorage } from "./platformFixture";
import { json, silent, stubFetch } from "@/test/fetchStub";

beforeEach(freshProtectedStorage);
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("platformRequest headers", () => {
  it.each([
    ["GET", undefined],
    ["POST", { phone: "13800000000" }],
  ] as const)(
    "%s without a stored token carries JSON content type and no credentials",
    async (method, body) => {
      const platform = stubFetch({ [`${method} /api/x`]: { ok: true } });
      await platformRequest(method, "/api/x", body);
      const [url, init] = platform.fetchMock.mock.calls[0];
      expect(url).toBe(`${PLATFORM_BASE_URL}/api/x`);
      expect(init?.headers).toEqual({ "Content-Type": "application/json" });
      expect(init?.credentials).toBe("omit");
      expect(init?.body).toBe(body === undefined ? undefined : JSON.stringify(body));
    },
  );

  it.each(["GET", "POST", "PUT"] as const)(
    "%s with a stored token carries the bearer credential",
    async (method) => {
      await saveSession("tok-42", "13800000000");
      const platform = stubFetch({ [`${method} /api/x`]: {} });
      await platformRequest(method, "/api/x");
      expect(platform.seen[0].headers).toEqual({
        "Content-Type": "application/json",
        Authorization: "Bearer tok-42",
      });
    },
  );

  it("sends a form as it stands, with the bearer credential and no JSON content type", async () => {
    await saveSession("tok-42", "13800000000");
    const platform = stubFetch({
      "POST /api/form": { url: "u" },
      "POST /api/refused": () => new Response("<h1>502</h1>", { status: 502 }),
    });
    const form = new FormData();
    form.append("file", new File(["x"], "a.png", { type: "image/png" }));
    await expect(platformRequest("POST", "/api/form", form)).resolves.toEqual({ url: "u" });
    const [, init] = platform.fetchMock.mock.calls[0];
    expect(init?.body).toBe(form);
    expect(init?.headers).toEqual({ Authorization: "Bearer tok-42" });
    expect(init?.credentials).toBe("omit");

    const failure = await platformRequest("POST", "/api/refused", form, {
      fallbackMessage: (status) => `上传失败 HTTP ${status}`,
    }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(PlatformError);
    expect(failure).toMatchObject({ message: "上传失败 HTTP 502", status: 502 });
  });
});

describe("platformRequest answers", () => {
  it.each([
    ["a text detail", json({ detail: "验证码错误" }, 400), "验证码错误"],
    ["an object detail as its JSON text", json({ detail: { field: "phone" } }, 422), '{"field":"phone"}'],
    ["a list detail as its JSON text", json({ detail: [{ msg: "bad" }] }, 422), '[{"msg":"bad"}]'],
    ["a numeric detail", json({ detail: 7 }, 400), "7"],
    ["a null detail", json({ detail: null }, 400), "null"],
    ["JSON without detail", json({ error: "x" }, 403), "HTTP 403"],
    ["an HTML page", new Response("<html><h1>502 Bad Gateway</h1></html>", { status: 502 }), "HTTP 502"],
    ["an empty body", new Response("", { status: 500 }), "HTTP 500"],
  ])("a refusal with %s fails with its message", async (_name, response, message) => {
    stubFetch({ "GET /api/x": () => response });
    const failure = await platformRequest("GET", "/api/x").catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(PlatformError);
    expect((failure as PlatformError).message).toBe(message);
  });

  it.each([
    ["an empty body", ""],
    ["a non-JSON body", "OK"],
  ])("a success with %s yields nothing", async (_name, text) => {
    stubFetch({ "POST /api/x": () => new Response(text, { status: 200 }) });
    await expect(platformRequest("POST", "/api/x", {})).resolves.toBeUndefined();
  });

  it("passes the network's own failure on", async () => {
    vi.stubGlobal("fetch", vi.fn().mockRejectedValue(new TypeError("Failed to fetch")));
    await expect(platformRequest("GET", "/api/x")).rejects.toThrow("Failed to fetch");
  });
});

describe("the time limit", () => {
  /** Headers that came, then a body that never ends. */
  const endlessBody = () =>
    Promise.resolve(new Response(new ReadableStream({ start() {} }), { status: 200 }));

  it.each([
    ["a service that never answers", silent],
    ["an answer whose body never ends", endlessBody],
  ])("fails %s like an unreachable service and lets the connection go", async (_name, answer) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const platform = stubFetch({ "POST /api/auth/sms": answer });
    let failure: unknown = null;
    void platformRequest("POST", "/api/auth/sms", { phone: "13800000000" }).catch((e: unknown) => {
      failure = e;
    });
    await vi.advanceTimersByTimeAsync(PLATFORM_REQUEST_TIMEOUT_MS - 1);
    expect(failure).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(failure).toBeInstanceOf(PlatformTimeoutError);
    expect(failure).not.toBeInstanceOf(PlatformError);
    expect((failure as Error).message).toBe(PLATFORM_TIMEOUT_MESSAGE);
    expect(platform.seen[0].signal?.aborted).toBe(true);
  });
});

describe("account operations", () => {
  it("send the fields the service expects", async () => {
    const platform = stubFetch({
      "POST /api/pay/order": { code_url: "weixin://x", order_no: "N1" },
      "POST /api/user/deactivate": {},
      "GET /api/user/transactions": { items: [] },
      "GET /api/pay/order/a%2F..%2Fb": { status: "pending" },
    });
    await createPayOrder("vip98");
    await deactivateAccount("123456");
    await getTransactions();
    await getPayOrder("a/../b");
    expect(platform.seen.map((r) => [r.url.slice(PLATFORM_BASE_URL.length), r.body])).toEqual([
      ["/api/pay/order", { package: "vip98", channel: "wechat" }],
      ["/api/user/deactivate", { code: "123456", force: false }],
      ["/api/user/transactions?limit=20&offset=0", undefined],
      ["/api/pay/order/a%2F..%2Fb", undefined],
    ]);
  });

  it.each([
    ["no body", () => new Response("", { status: 200 })],
    ["no token field", () => json({ ok: true })],
    ["an empty token", () => json({ token: "" })],
    ["a token that is not a text", () => json({ token: { v: 1 } })],
  ])("a login success with %s is a failed login", async (_name, answer) => {
    stubFetch({ "POST /api/auth/login/sms": answer });
    await expect(loginWithSms("13800000000", "1234")).rejects.toThrow(new PlatformError("登录失败"));
  });
});
