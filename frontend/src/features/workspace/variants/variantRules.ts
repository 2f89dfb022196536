import { speedBadgeFor, type SpeedBadge } from "../settings/models";
import type { Commit, InputMode, Variant } from "../types";

/** The option an Alt+digit press picks, or null when the press is not the strip's shortcut. */
export function altDigitTarget(
  event: Pick<KeyboardEvent, "altKey" | "ctrlKey" | "shiftKey" | "metaKey" | "code">,
  commit: Pick<Commit, "variants" | "isCommitted">,
): number | null {
  if (!event.altKey || event.ctrlKey || event.shiftKey || event.metaKey) return null;
  const match = /^Digit([1-9])$/.exec(event.code);
  if (!match) return null;
  const index = Number(match[1]) - 1;
  if (commit.isCommitted || commit.variants.length < 2 || index >= commit.variants.length) return null;
  return index;
}

export function tileBadge(
  variant: Variant,
  commit: Pick<Commit, "type">,
  inputMode: InputMode,
): SpeedBadge | null {
  return speedBadgeFor(variant.model, {
    generationType: commit.type === "ai_create" ? "create" : "update",
    inputMode,
  });
}

/** When the option's request started: its own stamp, else its version's creation time. */
export function optionStart(variant: Variant, commit: Pick<Commit, "dateCreated">): number {
  return Number.isFinite(variant.requestStartedAt) ? variant.requestStartedAt : commit.dateCreated;
}

export function isFinished(variant: Pick<Variant, "status">): boolean {
  return variant.status === "complete" || variant.status === "error";
}

export const ERROR_PREVIEW_LENGTH = 200;

export function clippedError(message: string, open: boolean): { text: string; canToggle: boolean } {
  const long = message.length > ERROR_PREVIEW_LENGTH;
  return { text: long && !open ? `${message.slice(0, ERROR_PREVIEW_LENGTH)}...` : message, canToggle: long };
}
