import type { PlatformConfig, ToolEntry } from "./platformConfig";
import { isPlainObject } from "@/shared/lib/guards";

/** A tool as the page shows it: the three required fields checked, features only texts. */
export type ShownTool = ToolEntry & { features: string[] };

/**
 * The entries the page can show. The configuration comes from the network and a cache, so an
 * entry without a text id, name and description or without a feature list is skipped instead of
 * breaking the page; feature items that are not texts are left out.
 */
export function shownTools(config: PlatformConfig): ShownTool[] {
  const tools: unknown = config.tools;
  if (!Array.isArray(tools)) return [];
  return tools.flatMap((entry: unknown) => {
    if (!isPlainObject(entry)) return [];
    const { id, name, description, features } = entry;
    if (typeof id !== "string" || typeof name !== "string" || typeof description !== "string") return [];
    if (!Array.isArray(features)) return [];
    return [{ ...(entry as unknown as ToolEntry), features: features.filter((f) => typeof f === "string") }];
  });
}

/** Only an in-app path leads anywhere: it starts with one "/" and names no other host. */
export function isInAppPath(path: unknown): path is string {
  return (
    typeof path === "string" && path.startsWith("/") && !path.startsWith("//") && !path.startsWith("/\\")
  );
}

/** A value the page prints as text; anything else (objects, null) prints nothing. */
export function shownText(value: unknown): string {
  return typeof value === "string" || typeof value === "number" ? String(value) : "";
}

/** A size in px from the configuration, when it is a usable number. */
export function shownSize(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : undefined;
}

/** Search: trimmed, lower-cased, in name or description; the configuration's order. */
export function searchTools<T extends { name: string; description: string }>(tools: T[], query: string): T[] {
  const needle = query.trim().toLowerCase();
  if (needle === "") return tools;
  return tools.filter(
    (tool) => tool.name.toLowerCase().includes(needle) || tool.description.toLowerCase().includes(needle),
  );
}
