import type { TransactionType } from "@/shared/account";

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

/** What is left of the free generations; a profile that used more than it was granted has none. */
export function freeGenerationsLeft(granted: number, used: number): number {
  return Math.max(0, granted - used);
}

/** The date part of an ISO time, or a dash when there is none. */
export function dateOf(iso: string | null | undefined): string {
  return iso ? iso.slice(0, 10) : "—";
}

/** "2026-03-01T08:05:09+08:00" → "2026-03-01 08:05". */
export function timeOf(iso: string | null | undefined): string {
  return (iso ?? "").replace("T", " ").slice(0, 16);
}

export function transactionLabel(type: string): string {
  return Object.hasOwn(TRANSACTION_TYPE_LABELS, type)
    ? TRANSACTION_TYPE_LABELS[type as TransactionType]
    : type;
}

/** Amounts that add to the balance (and zero) read "+n" in red; spending reads "-n" in green. */
export function billAmount(amount: number): { text: string; tone: "credit" | "debit" } {
  return amount >= 0 ? { text: `+${amount}`, tone: "credit" } : { text: String(amount), tone: "debit" };
}

/** Fen as yuan with exactly two decimals, computed on whole numbers so 5 fen is "0.05". */
export function yuanOf(fen: number): string {
  const whole = Math.round(fen);
  const abs = Math.abs(whole);
  return `${whole < 0 ? "-" : ""}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, "0")}`;
}

export function invoiceStatusLabel(status: string): string {
  return status === "pending" ? "待处理" : status;
}

const MOBILE_PHONE = /^1\d{10}$/;

export function isMobilePhone(phone: string): boolean {
  return MOBILE_PHONE.test(phone);
}

/** A refused deactivation that names the balance or the membership turns into the two-step confirm. */
export function needsForcedDeactivation(text: string): boolean {
  return text.includes("余额") || text.includes("会员");
}
