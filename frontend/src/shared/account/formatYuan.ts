import { readWhole } from "./accountFacts";

/**
 * Fen as yuan: whole yuan without decimals ("¥98"), otherwise exactly two ("¥9.90"); "¥—" for
 * anything that is not a whole, non-negative number of fen.
 */
export function formatYuan(fen: unknown): string {
  const whole = readWhole(fen);
  if (whole === null) return "¥—";
  const yuan = Math.floor(whole / 100);
  const cents = whole % 100;
  return cents === 0 ? `¥${yuan}` : `¥${yuan}.${String(cents).padStart(2, "0")}`;
}
