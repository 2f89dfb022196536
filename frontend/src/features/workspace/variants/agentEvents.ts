import type { AgentEvent } from "../types";

/** Whole seconds, at least one: "42s", "3m 5s", "1h 2m". */
export function formatDuration(ms: number): string {
  const s = Math.max(1, Math.round(ms / 1000));
  if (s < 60) return `${s}s`;
  if (s < 3600) return `${Math.floor(s / 60)}m ${s % 60}s`;
  return `${Math.floor(s / 3600)}h ${Math.floor((s % 3600) / 60)}m`;
}

export function formatSpan(start: unknown, end: unknown): string {
  if (
    typeof start !== "number" ||
    typeof end !== "number" ||
    !Number.isFinite(start) ||
    !Number.isFinite(end)
  )
    return "";
  return formatDuration(Math.max(0, end - start));
}

// Tool data comes from the backend as it sent it: a member of the wrong kind counts as missing.
export type Loose = Record<string, unknown>;

export function record(value: unknown): Loose | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Loose) : null;
}

export function list(value: unknown): unknown[] | null {
  return Array.isArray(value) ? value : null;
}

export function text(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

export function member(source: unknown, name: string): unknown {
  return record(source)?.[name];
}

/** The length of the first of the lists that is a non-empty list; 0 when none is. */
function firstCount(...candidates: unknown[]): number {
  for (const candidate of candidates) {
    const items = list(candidate);
    if (items && items.length > 0) return items.length;
  }
  return 0;
}

export function toolError(event: AgentEvent): string | null {
  return text(member(event.output, "error"));
}

export function isUsableAsset(entry: unknown): boolean {
  const asset = record(entry);
  if (!asset) return false;
  const hasPicture = (text(asset.public_url) ?? "") !== "" || (text(asset.data_url) ?? "") !== "";
  const status = text(asset.status);
  return hasPicture && status !== "missing" && status !== "error";
}

function counted(running: boolean, n: number, min: number, forms: [string, string, string, string]): string {
  const [runMany, runOne, doneMany, doneOne] = forms;
  if (running) return n > min ? runMany.replace("{n}", String(n)) : runOne;
  return n > min ? doneMany.replace("{n}", String(n)) : doneOne;
}

function extractLabel(event: AgentEvent, n: number): string {
  const assets = list(member(event.output, "assets"));
  const requested = list(member(event.input, "asset_descriptions"))?.length ?? 0;
  if (assets && requested > 0) {
    const usable = assets.filter(isUsableAsset).length;
    if (usable < requested)
      return usable > 0 ? `已提取 ${requested} 个素材中的 ${usable} 个` : "无法提取素材";
  }
  return n > 1 ? `已提取 ${n} 个素材` : "已提取素材";
}

/** The label of one timeline step. */
export function agentEventLabel(event: AgentEvent): string {
  const running = event.status === "running";
  if (event.type === "thinking") {
    if (running) return "思考中";
    const span = formatSpan(event.startedAt, event.endedAt);
    return span ? `思考了 ${span}` : "已思考";
  }
  if (event.type === "assistant") return "AI 回复";
  if (event.type !== "tool") return "活动";
  const { input, output } = event;
  const images = member(output, "images");
  switch (event.toolName) {
    case "create_file":
      return running ? "正在创建文件" : "已创建文件";
    case "edit_file":
      return running ? "正在编辑文件" : "已编辑文件";
    case "generate_images": {
      const count = member(input, "count");
      const n = firstCount(images) || (typeof count === "number" && Number.isFinite(count) ? count : 0);
      return counted(running, n, 0, [
        "正在生成 {n} 张图片",
        "正在生成图片",
        "已生成 {n} 张图片",
        "已生成图片",
      ]);
    }
    case "remove_backgrounds":
      return counted(running, firstCount(images, member(input, "image_urls")), 1, [
        "正在移除 {n} 个背景",
        "正在移除背景",
        "已移除 {n} 个背景",
        "已移除背景",
      ]);
    case "edit_images":
      return counted(running, firstCount(images, member(input, "edits")), 0, [
        "正在编辑 {n} 张图片",
        "正在编辑图片",
        "已编辑 {n} 张图片",
        "已编辑图片",
      ]);
    case "retrieve_option":
      return running ? "正在读取方案" : "已读取方案";
    case "save_assets":
      return counted(running, firstCount(images, member(input, "asset_ids")), 1, [
        "正在保存 {n} 个素材",
        "正在保存素材",
        "已保存 {n} 个素材",
        "已保存素材",
      ]);
    case "extract_assets": {
      const n = firstCount(member(output, "assets"), member(input, "asset_descriptions"));
      if (running) return n > 1 ? `正在提取 ${n} 个素材` : "正在提取素材";
      return extractLabel(event, n);
    }
    case "screenshot_preview":
      return running ? "正在截图预览" : "已截图预览";
    default:
      return running ? "工具运行中" : "工具已完成";
  }
}

export type StepGroup = { kind: "assistant"; event: AgentEvent } | { kind: "run"; events: AgentEvent[] };

/** Assistant messages stand alone; every run of other steps between them is one group. */
export function groupSteps(events: readonly AgentEvent[]): StepGroup[] {
  const groups: StepGroup[] = [];
  for (const event of events) {
    if (event.type === "assistant") {
      groups.push({ kind: "assistant", event });
      continue;
    }
    const last = groups.at(-1);
    if (last?.kind === "run") last.events.push(event);
    else groups.push({ kind: "run", events: [event] });
  }
  return groups;
}

export function runLabel(events: readonly AgentEvent[]): string {
  const span = formatSpan(events[0]?.startedAt, events.at(-1)?.endedAt);
  return `完成 ${events.length} 个步骤${span ? `，用时 ${span}` : ""}`;
}

const JSON_LIMIT = 900;

/** Indented JSON, cut after 900 characters; what JSON cannot write is shown as plain text. */
export function jsonDump(value: unknown): string {
  let out: string;
  try {
    out = JSON.stringify(value, null, 2) ?? String(value);
  } catch {
    out = String(value);
  }
  return out.length > JSON_LIMIT ? `${out.slice(0, JSON_LIMIT)}...` : out;
}
