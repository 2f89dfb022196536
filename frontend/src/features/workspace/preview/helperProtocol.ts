import type { ElementFacts } from "../operations/elementFacts";

/** Marks the messages between the preview area and the helper script in its frame. */
export const HELPER_MESSAGE_KEY = "__plm";

/** From the helper to the page: each carries the token of the document it runs in. */
export type HelperReport =
  | { type: "ready" }
  | { type: "pick"; seq: number; facts: ElementFacts }
  | { type: "escape" }
  | { type: "written"; length: number; end: boolean };

/**
 * From the page to the helper; the helper takes them only from its parent window. A write goes to
 * the writer of a streamed document (frameWriter.ts): `text` continues what it has after `at`
 * characters, and `end` closes the document.
 */
export type HelperCommand =
  | { type: "mode"; on: boolean }
  | { type: "selection"; seq: number | null }
  | { type: "write"; at: number; text: string; end: boolean };

export interface Envelope {
  [HELPER_MESSAGE_KEY]: 1;
  token?: string;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null;

const isCount = (value: unknown): value is number => Number.isInteger(value) && (value as number) >= 0;

function isFacts(value: unknown): value is ElementFacts {
  if (!isRecord(value)) return false;
  const { html, tagName, path, sameMarkupCount, sameMarkupPosition } = value;
  return (
    typeof html === "string" &&
    typeof tagName === "string" &&
    Array.isArray(path) &&
    path.every((entry) => typeof entry === "string") &&
    isCount(sameMarkupCount) &&
    isCount(sameMarkupPosition)
  );
}

/** A report of the helper in the document with `token`, or null for anything else. */
export function readReport(data: unknown, token: string): HelperReport | null {
  if (!isRecord(data) || data[HELPER_MESSAGE_KEY] !== 1 || data.token !== token) return null;
  switch (data.type) {
    case "ready":
    case "escape":
      return { type: data.type };
    case "written":
      if (!isCount(data.length) || typeof data.end !== "boolean") return null;
      return { type: "written", length: data.length, end: data.end };
    case "pick":
      if (!isCount(data.seq) || !isFacts(data.facts)) return null;
      return {
        type: "pick",
        seq: data.seq,
        facts: {
          html: data.facts.html,
          tagName: data.facts.tagName,
          path: [...data.facts.path],
          sameMarkupCount: data.facts.sameMarkupCount,
          sameMarkupPosition: data.facts.sameMarkupPosition,
        },
      };
    default:
      return null;
  }
}

/** A helper's "ready" from one of the frame's earlier documents. */
export function isStaleReady(data: unknown, earlierTokens: ReadonlySet<string>): boolean {
  return (
    isRecord(data) &&
    data[HELPER_MESSAGE_KEY] === 1 &&
    data.type === "ready" &&
    typeof data.token === "string" &&
    earlierTokens.has(data.token)
  );
}

export function commandMessage(command: HelperCommand): Envelope & HelperCommand {
  return { [HELPER_MESSAGE_KEY]: 1, ...command };
}
