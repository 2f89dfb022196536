import { isPlainObject } from "@/shared/lib/guards";

export type CancelReason = "user_cancelled" | "request_failed" | "connection_error";

/**
 * Everything a generation socket reports, as one closed union: each backend message read once into
 * its fields, the socket's error event, and the end of the session (reason null for a normal close).
 * `index` is -1 when the message names no usable option, which every option write ignores.
 */
export type GenerationEvent =
  | { type: "chunk"; index: number; text: string }
  | { type: "setCode"; index: number; code: string }
  | { type: "status"; index: number; text: string }
  | { type: "variantComplete"; index: number }
  | { type: "variantError"; index: number; message: string }
  | { type: "variantCount"; count: number }
  | { type: "variantModels"; models: unknown[] }
  | { type: "thinking" | "assistant"; index: number; eventId: string; text: string }
  | { type: "toolStart"; index: number; eventId: string; data: Record<string, unknown> }
  | { type: "toolResult"; index: number; eventId: string; data: Record<string, unknown> }
  | { type: "error"; message: string }
  | { type: "socketError" }
  | { type: "end"; reason: CancelReason | null; message?: string };

function text(value: unknown): string {
  if (value === undefined || value === null) return "";
  return typeof value === "string" ? value : String(value);
}

function indexOf(message: Record<string, unknown>): number {
  const i = message.variantIndex;
  return typeof i === "number" && Number.isInteger(i) ? i : -1;
}

function eventIdOf(message: Record<string, unknown>): string | null {
  const id = message.eventId;
  if (typeof id === "string" && id !== "") return id;
  return typeof id === "number" ? String(id) : null;
}

function objectOf(value: unknown): Record<string, unknown> {
  return isPlainObject(value) ? value : {};
}

/**
 * Reads one backend message. Null for what changes nothing: text that is not a JSON object with a
 * `type`, an unknown type, a count that is not a number, an agent message without an event id.
 */
export function parseGenerationMessage(raw: string): GenerationEvent | null {
  let message: Record<string, unknown>;
  try {
    const parsed: unknown = JSON.parse(raw);
    if (!isPlainObject(parsed) || typeof parsed.type !== "string") return null;
    message = parsed;
  } catch {
    return null;
  }
  const index = indexOf(message);
  const eventId = eventIdOf(message);
  switch (message.type) {
    case "chunk":
      return { type: "chunk", index, text: text(message.value) };
    case "setCode":
      return { type: "setCode", index, code: text(message.value) };
    case "status":
      return { type: "status", index, text: text(message.value) };
    case "variantComplete":
      return { type: "variantComplete", index };
    case "variantError":
      return { type: "variantError", index, message: text(message.value) };
    case "variantCount": {
      const count = Number.parseInt(message.value === undefined ? "1" : text(message.value), 10);
      return Number.isNaN(count) ? null : { type: "variantCount", count };
    }
    case "variantModels": {
      const models = objectOf(message.data).models;
      return { type: "variantModels", models: Array.isArray(models) ? models : [] };
    }
    case "thinking":
    case "assistant":
      return eventId === null ? null : { type: message.type, index, eventId, text: text(message.value) };
    case "toolStart":
    case "toolResult":
      return eventId === null ? null : { type: message.type, index, eventId, data: objectOf(message.data) };
    case "error":
      return { type: "error", message: text(message.value) };
    default:
      return null;
  }
}
