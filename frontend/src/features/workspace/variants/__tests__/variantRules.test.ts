import { describe, expect, it } from "vitest";
import type { Commit, Variant } from "../../types";
import { altDigitTarget, clippedError, tileBadge } from "../variantRules";

const variant = (model?: string): Variant => ({
  code: "",
  history: [],
  status: "generating",
  model,
  requestStartedAt: 0,
  agentEvents: [],
});
const commit = (count: number, isCommitted = false): Pick<Commit, "variants" | "isCommitted"> => ({
  variants: Array.from({ length: count }, () => variant()),
  isCommitted,
});
const key = (code: string, mods: Partial<KeyboardEvent> = {}) => ({
  altKey: true,
  ctrlKey: false,
  shiftKey: false,
  metaKey: false,
  code,
  ...mods,
});

describe("Alt+digit", () => {
  it.each([
    ["Alt+1 with one option", key("Digit1"), commit(1), null],
    ["Alt+4 with four options", key("Digit4"), commit(4), 3],
    ["Alt+5 with four options", key("Digit5"), commit(4), null],
    ["Alt+Shift+1", key("Digit1", { shiftKey: true }), commit(4), null],
    ["Ctrl+Alt+1", key("Digit1", { ctrlKey: true }), commit(4), null],
    ["a keypad digit", key("Numpad1"), commit(4), null],
    ["without Alt", key("Digit1", { altKey: false }), commit(4), null],
    ["on a committed (older) version", key("Digit2"), commit(4, true), null],
  ])("%s", (_name, event, target, index) => expect(altDigitTarget(event, target)).toBe(index));
});

describe("speed badges on tiles", () => {
  const fast = "gpt-5.5 (high thinking)";
  it.each([
    ["a create", "ai_create", "image", true],
    ["an edit of an image project", "ai_edit", "image", false],
    ["an edit of a video project", "ai_edit", "video", true],
    ["imported code", "code_create", "text", false],
  ] as const)("%s shows a badge: %s", (_name, type, mode, shown) => {
    expect(tileBadge(variant(fast), { type }, mode) !== null).toBe(shown);
  });
  it("shows none for an option without a model", () => {
    expect(tileBadge(variant(undefined), { type: "ai_create" }, "image")).toBeNull();
  });
});

describe("the failure message", () => {
  it("cuts a 201-character message to 200 and three dots until opened", () => {
    const message = "e".repeat(201);
    expect(clippedError(message, false)).toEqual({ text: `${"e".repeat(200)}...`, canToggle: true });
    expect(clippedError(message, true)).toEqual({ text: message, canToggle: true });
    expect(clippedError("e".repeat(200), false)).toEqual({ text: "e".repeat(200), canToggle: false });
  });
});
