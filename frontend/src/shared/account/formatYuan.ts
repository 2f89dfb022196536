/** Fen as yuan: whole yuan without decimals ("¥98"), otherwise exactly two ("¥9.90"). */
export function formatYuan(fen: unknown): string {
  if (typeof fen !== "number" || !Number.isFinite(fen)) return "¥—";
  const whole = Math.round(fen);
  const sign = whole < 0 ? "-" : "";
  const abs = Math.abs(whole);
  const yuan = Math.floor(abs / 100);
  const cents = abs % 100;
  return cents === 0 ? `¥${sign}${yuan}` : `¥${sign}${yuan}.${String(cents).padStart(2, "0")}`;
}
