import { describe, expect, it } from "vitest";
import type { AgentEvent } from "../../types";
import {
  agentEventLabel,
  formatDuration,
  formatSpan,
  groupSteps,
  isUsableAsset,
  jsonDump,
  runLabel,
} from "../agentEvents";

let ids = 0;
function ev(fields: Partial<AgentEvent>): AgentEvent {
  ids += 1;
  return { id: `e${ids}`, type: "tool", status: "complete", content: "", startedAt: 0, ...fields };
}

describe("durations", () => {
  it.each([
    [0, "1s"],
    [400, "1s"],
    [59_400, "59s"],
    [61_000, "1m 1s"],
    [185_000, "3m 5s"],
    [3_725_000, "1h 2m"],
  ])("%i ms reads %s", (ms, shown) => expect(formatDuration(ms)).toBe(shown));

  it.each([
    [1000, 3000, "2s"],
    [3000, 1000, "1s"],
    [undefined, 1000, ""],
    [0, Number.NaN, ""],
  ])("a span from %s to %s reads %j", (start, end, shown) => expect(formatSpan(start, end)).toBe(shown));
});

describe("step labels", () => {
  const assets = (n: number) => Array.from({ length: n }, (_, i) => `asset ${i}`);
  it.each([
    ["thinking, running", ev({ type: "thinking", status: "running" }), "思考中"],
    ["thinking, done", ev({ type: "thinking", startedAt: 0, endedAt: 4200 }), "思考了 4s"],
    ["thinking without an end", ev({ type: "thinking" }), "已思考"],
    ["assistant", ev({ type: "assistant" }), "AI 回复"],
    ["create_file running", ev({ toolName: "create_file", status: "running" }), "正在创建文件"],
    [
      "images counted from the output",
      ev({ toolName: "generate_images", output: { images: [{}, {}] } }),
      "已生成 2 张图片",
    ],
    [
      "images counted from the input's count",
      ev({ toolName: "generate_images", status: "running", input: { count: 3 }, output: { images: [] } }),
      "正在生成 3 张图片",
    ],
    [
      "images with a count of the wrong kind",
      ev({ toolName: "generate_images", input: { count: "3" } }),
      "已生成图片",
    ],
    ["one background", ev({ toolName: "remove_backgrounds", input: { image_urls: ["a"] } }), "已移除背景"],
    [
      "two backgrounds",
      ev({ toolName: "remove_backgrounds", status: "running", input: { image_urls: ["a", "b"] } }),
      "正在移除 2 个背景",
    ],
    ["edits from the input", ev({ toolName: "edit_images", input: { edits: [{}] } }), "已编辑 1 张图片"],
    ["assets saved", ev({ toolName: "save_assets", output: { images: [{}, {}, {}] } }), "已保存 3 个素材"],
    [
      "extract: 3 asked, 2 usable",
      ev({
        toolName: "extract_assets",
        input: { asset_descriptions: assets(3) },
        output: { assets: [{ public_url: "u" }, { data_url: "d" }, { public_url: "x", status: "missing" }] },
      }),
      "已提取 3 个素材中的 2 个",
    ],
    [
      "extract: an empty result list",
      ev({ toolName: "extract_assets", input: { asset_descriptions: assets(3) }, output: { assets: [] } }),
      "无法提取素材",
    ],
    [
      "extract: no result list",
      ev({ toolName: "extract_assets", input: { asset_descriptions: assets(3) }, output: {} }),
      "已提取 3 个素材",
    ],
    [
      "extract running",
      ev({ toolName: "extract_assets", status: "running", input: { asset_descriptions: assets(2) } }),
      "正在提取 2 个素材",
    ],
    ["screenshot", ev({ toolName: "screenshot_preview" }), "已截图预览"],
    ["retrieve", ev({ toolName: "retrieve_option", status: "running" }), "正在读取方案"],
    ["an unknown tool", ev({ toolName: "fetch_weather", status: "error" }), "工具已完成"],
    ["an unknown event type", ev({ type: "other" as AgentEvent["type"] }), "活动"],
  ])("%s", (_name, event, label) => expect(agentEventLabel(event)).toBe(label));

  it.each([
    [{ public_url: "u" }, true],
    [{ data_url: "d", status: "ok" }, true],
    [{ public_url: "", data_url: "" }, false],
    [{ public_url: "u", status: "error" }, false],
    [{ public_url: 3 }, false],
    ["u", false],
  ])("asset %j is usable: %s", (asset, usable) => expect(isUsableAsset(asset)).toBe(usable));
});

describe("grouping a finished timeline", () => {
  it("cuts thinking, tool, tool, assistant, tool into a 3-step run, the text and a 1-step run", () => {
    const events = [
      ev({ type: "thinking", startedAt: 1000, endedAt: 2000 }),
      ev({ startedAt: 2000, endedAt: 3000 }),
      ev({ startedAt: 3000, endedAt: 6000 }),
      ev({ type: "assistant", content: "done" }),
      ev({ startedAt: 7000 }),
    ];
    const groups = groupSteps(events);
    expect(groups.map((g) => (g.kind === "run" ? g.events.length : "text"))).toEqual([3, "text", 1]);
    expect(groups[0].kind === "run" && runLabel(groups[0].events)).toBe("完成 3 个步骤，用时 5s");
    // A run whose last step has no end has no span.
    expect(groups[2].kind === "run" && runLabel(groups[2].events)).toBe("完成 1 个步骤");
  });
});

describe("JSON dumps", () => {
  it("indents, cuts after 900 characters and survives what JSON cannot write", () => {
    expect(jsonDump({ a: 1 })).toBe('{\n  "a": 1\n}');
    const long = jsonDump({ text: "x".repeat(2000) });
    expect(long).toHaveLength(903);
    expect(long.endsWith("...")).toBe(true);
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect(jsonDump(cyclic)).toBe("[object Object]");
    expect(jsonDump(undefined)).toBe("undefined");
  });
});
