import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { json, stubFetch } from "@/test/fetchStub";
import {
  CONFIG_CACHE_KEY,
  DEFAULT_PLATFORM_CONFIG,
  DEFAULT_TOOL,
  loadPlatformConfig,
  normalizePlatformConfig,
  resetPlatformConfigMemory,
} from "../platformConfig";

const tool = { ...DEFAULT_TOOL, id: "other", name: "别的工具" };

describe("normalizePlatformConfig", () => {
  it.each([
    ["nothing", undefined, DEFAULT_PLATFORM_CONFIG],
    ["not an object", "config", DEFAULT_PLATFORM_CONFIG],
    [
      "an empty tool list",
      { tools: [], footer: { icp: "X" } },
      { ...DEFAULT_PLATFORM_CONFIG, footer: { ...DEFAULT_PLATFORM_CONFIG.footer, icp: "X" } },
    ],
    ["tools that are not a list", { tools: { a: tool } }, DEFAULT_PLATFORM_CONFIG],
    [
      "only banner.title",
      { banner: { title: "新标题" } },
      { ...DEFAULT_PLATFORM_CONFIG, banner: { ...DEFAULT_PLATFORM_CONFIG.banner, title: "新标题" } },
    ],
    [
      "a null field",
      { layout: { bannerHeight: null } },
      { ...DEFAULT_PLATFORM_CONFIG, layout: { ...DEFAULT_PLATFORM_CONFIG.layout, bannerHeight: null } },
    ],
    ["a null object", { banner: null, comingSoon: "x" }, DEFAULT_PLATFORM_CONFIG],
    [
      "unknown fields",
      { extra: 1, banner: { title: "T", color: "red" } },
      { ...DEFAULT_PLATFORM_CONFIG, banner: { ...DEFAULT_PLATFORM_CONFIG.banner, title: "T" } },
    ],
    [
      "own tools, taken as they are",
      { tools: [tool, { id: 3 }] },
      { ...DEFAULT_PLATFORM_CONFIG, tools: [tool, { id: 3 }] },
    ],
  ])("%s", (_, raw, expected) => {
    expect(normalizePlatformConfig(raw)).toEqual(expected);
  });

  it("never hands out the defaults for editing", () => {
    const config = normalizePlatformConfig({});
    config.banner.title = "changed";
    expect(DEFAULT_PLATFORM_CONFIG.banner.title).toBe("Orvane AI 管理 · 工具平台");
    expect(() => DEFAULT_PLATFORM_CONFIG.tools.push(tool)).toThrow();
  });
});

describe("loadPlatformConfig", () => {
  beforeEach(() => resetPlatformConfigMemory());
  afterEach(() => vi.unstubAllGlobals());

  const served = { banner: { title: "云端标题" }, tools: [tool] };

  it("takes the service's configuration, caches it and keeps it in memory", async () => {
    const platform = stubFetch({ "GET /api/platform/config": { config: served } });
    const first = await loadPlatformConfig();
    expect(first.fromService).toBe(true);
    expect(first.config.banner).toEqual({ ...DEFAULT_PLATFORM_CONFIG.banner, title: "云端标题" });
    expect(JSON.parse(localStorage.getItem(CONFIG_CACHE_KEY)!)).toEqual(first.config);
    const init = platform.fetchMock.mock.calls[0][1];
    expect(init).toMatchObject({ cache: "no-store", credentials: "omit" });
    expect(init?.headers).toBeUndefined();

    const second = await loadPlatformConfig();
    expect(second).toEqual({ config: first.config, fromService: false });
    expect(platform.seen).toHaveLength(1);

    const forced = await loadPlatformConfig(true);
    expect(forced.fromService).toBe(true);
    expect(platform.seen).toHaveLength(2);
  });

  it("treats a 2xx without config as the defaults sent by the service", async () => {
    const platform = stubFetch({ "GET /api/platform/config": { updated_at: null } });
    expect(await loadPlatformConfig()).toEqual({ config: DEFAULT_PLATFORM_CONFIG, fromService: true });
    expect(JSON.parse(localStorage.getItem(CONFIG_CACHE_KEY)!)).toEqual(DEFAULT_PLATFORM_CONFIG);
    await loadPlatformConfig();
    expect(platform.seen).toHaveLength(1);
  });

  const failures: Array<[string, () => Response | Promise<Response>]> = [
    ["no connection", () => Promise.reject(new TypeError("Failed to fetch"))],
    ["a refusal", () => json({ detail: "维护中" }, 503)],
    ["a body that is not JSON", () => new Response("<html>oops</html>", { status: 200 })],
  ];

  it.each(failures)("on %s falls back to the cache and asks no more this run", async (_, answer) => {
    localStorage.setItem(CONFIG_CACHE_KEY, JSON.stringify({ banner: { title: "缓存标题" } }));
    const platform = stubFetch({ "GET /api/platform/config": answer });
    const result = await loadPlatformConfig();
    expect(result).toMatchObject({ fromService: false, config: { banner: { title: "缓存标题" } } });
    await loadPlatformConfig();
    expect(platform.seen).toHaveLength(1);
  });

  it.each(failures)(
    "on %s without a cache gives the defaults and asks again next time",
    async (_, answer) => {
      const platform = stubFetch({ "GET /api/platform/config": answer });
      expect(await loadPlatformConfig()).toEqual({ config: DEFAULT_PLATFORM_CONFIG, fromService: false });
      await loadPlatformConfig();
      expect(platform.seen).toHaveLength(2);
      expect(localStorage.getItem(CONFIG_CACHE_KEY)).toBeNull();
    },
  );

  it.each(["{not json", "undefined", ""])("drops a cache that does not parse (%j)", async (text) => {
    localStorage.setItem(CONFIG_CACHE_KEY, text);
    stubFetch({ "GET /api/platform/config": () => json({ detail: "x" }, 500) });
    expect(await loadPlatformConfig()).toEqual({ config: DEFAULT_PLATFORM_CONFIG, fromService: false });
    expect(localStorage.getItem(CONFIG_CACHE_KEY)).toBeNull();
  });

  it("survives a storage that refuses writes", async () => {
    stubFetch({ "GET /api/platform/config": { config: served } });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect((await loadPlatformConfig()).fromService).toBe(true);
  });
});
