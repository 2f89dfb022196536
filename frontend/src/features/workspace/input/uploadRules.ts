import type { FileRejection } from "react-dropzone";
import { isVideoFile, MAX_SCREENSHOTS, TEXTS } from "./constants";

/** What the upload tab holds when files arrive. */
export interface UploadPresent {
  count: number;
  mode: "image" | "video";
}

export type AdditionPlan =
  | { kind: "nothing" }
  | { kind: "refuse"; message: string }
  | { kind: "add"; files: File[]; isVideo: boolean; message?: string };

export interface DropOutcome {
  accepted: File[];
  /** One toast for every refused file, or undefined when none was refused. */
  refusal?: string;
}

function reasonText(code: string, message: string): string {
  if (code === "file-too-large") return TEXTS.tooLarge;
  if (code === "file-invalid-type") return TEXTS.invalidType;
  if (code === "too-many-files") return TEXTS.tooMany(MAX_SCREENSHOTS);
  return message;
}

/**
 * The drop area's own checks: type and size per file (done by the drop area), then the count: more
 * acceptable files in one drop than the limit refuses all of them. Every refused file is reported
 * by its first reason; the first refused file's reason comes first, and a drop refused for one
 * reason alone reads exactly that reason.
 */
export function sortDrop(accepted: readonly File[], rejections: readonly FileRejection[]): DropOutcome {
  const refused: Array<{ file: File; reason: string }> = rejections.map((r) => ({
    file: r.file,
    reason: r.errors[0] ? reasonText(String(r.errors[0].code), r.errors[0].message) : TEXTS.invalidType,
  }));
  let kept = [...accepted];
  if (kept.length > MAX_SCREENSHOTS) {
    refused.push(...kept.map((file) => ({ file, reason: TEXTS.tooMany(MAX_SCREENSHOTS) })));
    kept = [];
  }
  if (refused.length === 0) return { accepted: kept };

  const groups = new Map<string, string[]>();
  for (const { file, reason } of refused) groups.set(reason, [...(groups.get(reason) ?? []), file.name]);
  const refusal =
    groups.size === 1
      ? refused[0].reason
      : [...groups].map(([reason, names]) => `${reason}（${names.join("、")}）`).join("\n");
  return { accepted: kept, refusal };
}

/** The tab's own rules for accepted files, in order: mixing, the limit, the partial add. */
export function planAddition(files: readonly File[], present: UploadPresent): AdditionPlan {
  if (files.length === 0) return { kind: "nothing" };
  const hasVideo = files.some(isVideoFile);
  if (hasVideo) {
    if (files.length > 1 || present.count > 0)
      return { kind: "refuse", message: TEXTS.mixed(MAX_SCREENSHOTS) };
    return { kind: "add", files: [...files], isVideo: true };
  }
  if (present.mode === "video" && present.count > 0) {
    return { kind: "refuse", message: TEXTS.mixed(MAX_SCREENSHOTS) };
  }
  if (present.count >= MAX_SCREENSHOTS)
    return { kind: "refuse", message: TEXTS.limitReached(MAX_SCREENSHOTS) };
  const room = MAX_SCREENSHOTS - present.count;
  if (files.length > room) {
    return {
      kind: "add",
      files: files.slice(0, room),
      isVideo: false,
      message: TEXTS.partial(MAX_SCREENSHOTS, room),
    };
  }
  return { kind: "add", files: [...files], isVideo: false };
}

export type Settlement =
  { kind: "refuse"; message: string } | { kind: "take"; count: number; message?: string };

/**
 * The count is decided again when the read files are appended: another addition may have finished
 * while these were read, so the plan made at the drop can no longer be trusted. `dropped` are the
 * files of the drop that passed the drop area, `read` how many of them (from the first) were read.
 */
export function settleAddition(dropped: readonly File[], read: number, present: UploadPresent): Settlement {
  const plan = planAddition(dropped, present);
  if (plan.kind === "nothing") return { kind: "take", count: 0 };
  if (plan.kind === "refuse") return plan;
  const count = Math.min(plan.files.length, read);
  if (count < dropped.length) return { kind: "take", count, message: TEXTS.partial(MAX_SCREENSHOTS, count) };
  return { kind: "take", count };
}

/** The shown index after removing the file at `removed`. */
export function shownIndexAfterRemoval(shown: number, removed: number): number {
  if (shown === removed) return Math.max(0, removed - 1);
  return shown > removed ? shown - 1 : shown;
}
