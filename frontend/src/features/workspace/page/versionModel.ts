import type { Commit } from "../types";

/** The project's versions from oldest to newest; their positions + 1 are the version numbers. */
export function orderedVersions(commits: Record<string, Commit>): Commit[] {
  return Object.values(commits).sort((a, b) => a.dateCreated - b.dateCreated);
}

/** The version number of `hash` (from 1), or null when there is no such version. */
export function versionNumber(ordered: readonly Commit[], hash: string | null): number | null {
  if (hash === null) return null;
  const at = ordered.findIndex((c) => c.hash === hash);
  return at < 0 ? null : at + 1;
}

export type VersionType = "Create" | "Edit" | "Imported from code";

export interface VersionHistoryItem {
  hash: string;
  number: number;
  type: VersionType;
  summary: string;
  selectedElementTag?: string;
  parentVersion?: number;
  images: string[];
  videos: string[];
}

const TYPE_NAMES: Record<Commit["type"], VersionType> = {
  ai_create: "Create",
  ai_edit: "Edit",
  code_create: "Imported from code",
};

/** The tag name at the start of an element's markup, or "element" when it does not start with one. */
export function tagOfMarkup(html: string): string {
  const match = /^<([A-Za-z0-9_]+)/.exec(html);
  return match ? match[1].toLowerCase() : "element";
}

/** The versions list's rows, newest first. */
export function versionHistoryItems(commits: Record<string, Commit>): VersionHistoryItem[] {
  const ordered = orderedVersions(commits);
  return ordered
    .map((commit, index): VersionHistoryItem => {
      const type = TYPE_NAMES[commit.type];
      const text = commit.inputs?.text ?? "";
      const summary = commit.type === "ai_edit" ? text || "Edit" : type === "Create" ? "Create" : type;
      const parentAt = commit.parentHash ? ordered.findIndex((c) => c.hash === commit.parentHash) : -1;
      const html = commit.inputs?.selectedElementHtml;
      const imported = commit.type === "code_create";
      return {
        hash: commit.hash,
        number: index + 1,
        type,
        summary,
        selectedElementTag: html ? tagOfMarkup(html) : undefined,
        // Shown only when the edit did not start from the version just before it.
        parentVersion: parentAt >= 0 && parentAt !== index - 1 ? parentAt + 1 : undefined,
        images: imported ? [] : (commit.inputs?.images ?? []),
        videos: imported ? [] : (commit.inputs?.videos ?? []),
      };
    })
    .reverse();
}

/** The text of the head's prompt bubble; empty means no bubble. */
export function promptSummary(head: Commit | undefined): string {
  if (!head) return "";
  if (head.type === "code_create") return "已导入已有代码。";
  const text = head.inputs?.text.trim() ?? "";
  return text !== "" ? text : "创建";
}
