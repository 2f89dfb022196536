import { readPoints, fieldText, readWhole, type TransactionType } from "@/shared/account";

export const TRANSACTION_TYPE_LABELS: Readonly<Record<TransactionType, string>> = {
  recharge: "充值",
  consume: "消费",
  expire: "过期清零",
  admin: "平台调整",
};

/** Eleven characters keep their first three and last four; anything else is shown as it is. */
export function maskPhone(phone: string): string {
  return phone.length === 11 ? `${phone.slice(0, 3)}****${phone.slice(-4)}` : phone;
}

export function avatarLetters(phone: string | null): string {
  return phone ? phone.slice(-2) : "游";
}

/** The date part of an ISO time, or a dash when there is none. */
export function dateOf(iso: unknown): string {
  return typeof iso === "string" && iso !== "" ? iso.slice(0, 10) : "—";
}

/** "2026-03-01T08:05:09+08:00" → "2026-03-01 08:05". */
export function timeOf(iso: unknown): string {
  return (typeof iso === "string" ? iso : "").replace("T", " ").slice(0, 16);
}

/** The label of a bill's type; an unknown type by its raw name, a missing one as a dash. */
export function transactionLabel(type: unknown): string {
  const raw = fieldText(type);
  if (raw === null || raw === "") return "—";
  return Object.hasOwn(TRANSACTION_TYPE_LABELS, raw) ? TRANSACTION_TYPE_LABELS[raw as TransactionType] : raw;
}

/**
 * Amounts that add to the balance (and zero) read "+n" in red; spending reads "-n" in green; an
 * amount that cannot be read is a plain dash.
 */
export function billAmount(amount: unknown): { text: string; tone: "credit" | "debit" | "unknown" } {
  const points = readPoints(amount);
  if (points === null) return { text: "—", tone: "unknown" };
  return points >= 0 ? { text: `+${points}`, tone: "credit" } : { text: String(points), tone: "debit" };
}

/** Fen as yuan with exactly two decimals, computed on whole numbers so 5 fen is "0.05". */
export function yuanOf(fen: unknown): string {
  const whole = readWhole(fen);
  if (whole === null) return "—";
  return `${Math.floor(whole / 100)}.${String(whole % 100).padStart(2, "0")}`;
}

export function invoiceStatusLabel(status: unknown): string {
  const raw = fieldText(status);
  return raw === "pending" ? "待处理" : (raw ?? "—");
}

const MOBILE_PHONE = /^1\d{10}$/;

export function isMobilePhone(phone: string): boolean {
  return MOBILE_PHONE.test(phone);
}

/** A refused deactivation that names the balance or the membership turns into the two-step confirm. */
export function needsForcedDeactivation(text: string): boolean {
  return text.includes("余额") || text.includes("会员");
}
