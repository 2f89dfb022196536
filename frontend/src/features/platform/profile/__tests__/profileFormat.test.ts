import { describe, expect, it } from "vitest";
import {
  avatarLetters,
  billAmount,
  isMobilePhone,
  maskPhone,
  timeOf,
  transactionLabel,
  yuanOf,
} from "../profileFormat";
import { exportFileName } from "../downloadJson";
import { freeGenerationsLeft } from "@/shared/account";

describe("account centre formats", () => {
  it.each([
    ["13812345678", "138****5678", "78"],
    ["12345678", "12345678", "78"],
    ["", "", "游"],
  ])("phone %j is shown as %j with avatar %j", (phone, masked, avatar) => {
    expect(maskPhone(phone)).toBe(masked);
    expect(avatarLetters(phone || null)).toBe(avatar);
  });

  it.each([
    [5, 3, 2],
    [3, 5, 0],
    [0, 0, 0],
  ])("granted %i, used %i leaves %i free generations", (granted, used, left) => {
    expect(freeGenerationsLeft(granted, used)).toBe(left);
  });

  it.each([
    [0, "+0", "credit"],
    [100, "+100", "credit"],
    [-10, "-10", "debit"],
  ] as const)("bill amount %i reads %j (%s)", (amount, text, tone) => {
    expect(billAmount(amount)).toEqual({ text, tone });
  });

  it("labels known bill types and shows unknown ones by their raw name", () => {
    expect(["recharge", "consume", "expire", "admin", "refund", "toString"].map(transactionLabel)).toEqual([
      "充值",
      "消费",
      "过期清零",
      "平台调整",
      "refund",
      "toString",
    ]);
  });

  it.each([
    ["2026-03-01T08:05:09+08:00", "2026-03-01 08:05"],
    ["2026-03-01T08:05:09.123Z", "2026-03-01 08:05"],
    ["", ""],
  ])("time %j is shown as %j", (iso, shown) => {
    expect(timeOf(iso)).toBe(shown);
  });

  it.each([
    [5, "0.05"],
    [9800, "98.00"],
    [123456, "1234.56"],
    [0, "0.00"],
  ])("%i fen is %s yuan", (fen, yuan) => {
    expect(yuanOf(fen)).toBe(yuan);
  });

  it.each([
    ["13812345678", true],
    ["1381234567", false],
    ["23812345678", false],
    ["+8613812345", false],
    ["138123456789", false],
  ])("phone %j passes the mobile rule: %s", (phone, ok) => {
    expect(isMobilePhone(phone)).toBe(ok);
  });

  it("names the export after the account and the time", () => {
    expect(exportFileName(42, 1700000000000)).toBe("orvane-user-42-1700000000000.json");
    expect(exportFileName(undefined, 1)).toBe("orvane-user--1.json");
  });
});
