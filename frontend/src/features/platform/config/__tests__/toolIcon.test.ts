import { describe, expect, it } from "vitest";
import { isInAppPath, shownTools } from "../toolEntries";
import {
  BUILTIN_TOOL_ICONS,
  cssColor,
  ICON_COLORS,
  isShowablePictureUrl,
  normalizeToolIcon,
} from "../toolIcon";
import { DEFAULT_PLATFORM_CONFIG, DEFAULT_TOOL } from "../platformConfig";

describe("normalizeToolIcon", () => {
  it.each([
    [
      { type: "image", value: "https://x/a.png", color: "#fff" },
      { type: "image", value: "https://x/a.png", color: "#fff" },
    ],
    [
      { type: "url", value: 42 },
      { type: "url", value: "" },
    ],
    [
      { type: "url", value: "u", color: null },
      { type: "url", value: "u", color: null },
    ],
    [
      { type: "icon", value: "rocket", color: "#7C5CFF" },
      { type: "icon", value: "rocket", color: "#7C5CFF" },
    ],
    [{ type: "weird" }, { type: "icon", value: "box", color: "#197BEB" }],
    [{ value: "zap" }, { type: "icon", value: "zap", color: "#197BEB" }],
    ["globe", { type: "icon", value: "globe", color: "#197BEB" }],
    ["", { type: "icon", value: "box", color: "#197BEB" }],
    [undefined, { type: "icon", value: "box", color: "#197BEB" }],
    [7, { type: "icon", value: "box", color: "#197BEB" }],
    [["image"], { type: "icon", value: "box", color: "#197BEB" }],
  ])("%j", (value, expected) => {
    expect(normalizeToolIcon(value)).toEqual(expected);
  });

  it("keeps the built-in names and palette in the console's order", () => {
    expect(BUILTIN_TOOL_ICONS.map((i) => i.name).join(" ")).toBe(
      "image video text code layout sparkles wand palette rocket database shield smartphone globe camera zap pen layers music file download upload monitor box",
    );
    expect(ICON_COLORS[0]).toBe("#197BEB");
    expect(ICON_COLORS).toHaveLength(8);
  });
});

describe("what the page lets through", () => {
  it.each([
    ["https://cdn.example/a.png", true],
    ["http://127.0.0.1:7002/api/platform/uploads/x", true],
    ["data:image/png;base64,iVBORw0KGgo=", true],
    ["DATA:image/svg+xml,<svg/>", true],
    ["javascript:alert(1)", false],
    [" javascript:alert(1)", false],
    ["data:text/html,<script>alert(1)</script>", false],
    ["blob:https://x/1", false],
    ["/relative.png", false],
    ["", false],
    [null, false],
  ])("picture %j → %s", (url, ok) => {
    expect(isShowablePictureUrl(url)).toBe(ok);
  });

  it.each([
    ["#197BEB", "#197BEB"],
    ["#abc", "#abc"],
    ["rgb(1, 2, 3)", "rgb(1, 2, 3)"],
    ["hsl(200 50% 40% / 0.5)", "hsl(200 50% 40% / 0.5)"],
    ["teal", "teal"],
    ["red; background-image: url(https://evil/)", "#197BEB"],
    ['"><img src=x onerror=alert(1)>', "#197BEB"],
    ["url(javascript:alert(1))", "#197BEB"],
    ["expression(alert(1))", "#197BEB"],
    [12, "#197BEB"],
  ])("colour %j → %s", (value, shown) => {
    expect(cssColor(value)).toBe(shown);
  });

  it.each([
    ["/tools/pictoloom", true],
    ["/", true],
    ["//evil.example/x", false],
    ["/\\evil.example", false],
    ["https://evil.example/", false],
    ["javascript:alert(1)", false],
    ["tools/pictoloom", false],
    [undefined, false],
  ])("path %j → %s", (path, ok) => {
    expect(isInAppPath(path)).toBe(ok);
  });

  it("skips malformed tool entries and keeps only text features", () => {
    const good = { ...DEFAULT_TOOL, id: "good", features: ["a", 3, null, "b"] };
    const tools = [
      good,
      null,
      "pictoloom",
      { ...DEFAULT_TOOL, id: "no-name", name: undefined },
      { ...DEFAULT_TOOL, id: "object-name", name: { zh: "x" } },
      { ...DEFAULT_TOOL, id: "no-description", description: 5 },
      { ...DEFAULT_TOOL, id: "no-features", features: "截图生成" },
      { ...DEFAULT_TOOL, id: 9 },
      { ...DEFAULT_TOOL, id: "bad-path", path: { to: "/" } },
    ];
    const shown = shownTools({ ...DEFAULT_PLATFORM_CONFIG, tools: tools as never });
    expect(shown.map((t) => t.id)).toEqual(["good", "bad-path"]);
    expect(shown[0].features).toEqual(["a", "b"]);
  });
});
