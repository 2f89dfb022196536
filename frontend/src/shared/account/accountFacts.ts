/**
 * Readers of the figures and flags in the service's account answers. A field counts only when it
 * has the type the service promises; anything else reads as missing, so the screens show "—", "no
 * card" or no entry in its place instead of a garbled figure ("NaN", "1e+308", a string "false"
 * taken for yes).
 */

/** Only a real `true` is a yes. */
export function isTrue(value: unknown): value is true {
  return value === true;
}

/** A points figure (a balance, a bill's signed amount, a package's points) within exact range. */
export function readPoints(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) && Math.abs(value) <= Number.MAX_SAFE_INTEGER
    ? value
    : null;
}

/** A whole, non-negative count or amount of fen. */
export function readWhole(value: unknown): number | null {
  return Number.isSafeInteger(value) && (value as number) >= 0 ? (value as number) : null;
}

/** A points figure as text, "—" when it cannot be read. */
export function pointsText(value: unknown): string {
  const points = readPoints(value);
  return points === null ? "—" : String(points);
}

/** Free generations left (never below 0), or null when either count cannot be read. */
export function freeGenerationsLeft(granted: unknown, used: unknown): number | null {
  const total = readWhole(granted);
  const spent = readWhole(used);
  return total === null || spent === null ? null : Math.max(0, total - spent);
}

/** A text field as text; a number as its digits; anything else as nothing. */
export function fieldText(value: unknown): string | null {
  if (typeof value === "string") return value;
  return readPoints(value) === null ? null : String(value);
}
