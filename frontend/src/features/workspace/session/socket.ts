import toast from "react-hot-toast";
import { backendWsUrl } from "@/shared/api/backend";
import type { GenerationRequest } from "./request";
import { isPlainObject } from "@/shared/lib/guards";

export const GENERATION_PATH = "/generate-code";

export const CLOSE_CODE_NORMAL = 1000;
export const CLOSE_CODE_KNOWN_ERROR = 4332;
export const CLOSE_CODE_USER_CANCEL = 4333;

export const GENERIC_GENERATION_ERROR =
  "Error generating code. Check the Developer Console AND the backend logs for details. Feel free to open a Github issue.";
export const GENERATION_CANCELLED_TEXT = "Code generation cancelled";

export type CancelReason = "user_cancelled" | "request_failed" | "connection_error";

/** One message of the stream, as far as it can be read. */
export interface GenerationMessage {
  type: string;
  value?: unknown;
  variantIndex?: unknown;
  eventId?: unknown;
  data?: unknown;
}

export interface GenerationCallbacks {
  onChange: (text: string, variantIndex: number) => void;
  onStatusUpdate: (text: string, variantIndex: number) => void;
  onSetCode: (code: string, variantIndex: number) => void;
  onVariantComplete: (variantIndex: number) => void;
  onVariantError: (variantIndex: number, message: string) => void;
  onVariantCount: (count: number) => void;
  onVariantModels: (models: unknown[]) => void;
  onThinking: (text: string, variantIndex: number, eventId: string) => void;
  onAssistant: (text: string, variantIndex: number, eventId: string) => void;
  onToolStart: (data: Record<string, unknown>, variantIndex: number, eventId: string) => void;
  onToolResult: (data: Record<string, unknown>, variantIndex: number, eventId: string) => void;
  onCancel: (reason: CancelReason, message?: string) => void;
  onComplete: () => void;
}

/** A running session's socket, with the one way the client ends it. */
export interface GenerationSocket {
  readonly socket: WebSocket | null;
  /** Closes with 4333; the close that follows counts as a cancel whatever code it carries. */
  cancel(): void;
}

/** The page-wide slot: the socket of the latest session. */
export interface SocketSlot {
  current: GenerationSocket | null;
}

function text(value: unknown): string {
  if (value === undefined || value === null) return "";
  return typeof value === "string" ? value : String(value);
}

function indexOf(message: GenerationMessage): number {
  const i = message.variantIndex;
  return typeof i === "number" && Number.isInteger(i) ? i : -1;
}

function eventIdOf(message: GenerationMessage): string | null {
  const id = message.eventId;
  if (typeof id === "string" && id !== "") return id;
  return typeof id === "number" ? String(id) : null;
}

function objectOf(value: unknown): Record<string, unknown> {
  return isPlainObject(value) ? value : {};
}

/** Applies one message; anything unreadable or of an unknown type is dropped. */
export function dispatchGenerationMessage(raw: string, callbacks: GenerationCallbacks): void {
  let message: GenerationMessage;
  try {
    const parsed: unknown = JSON.parse(raw);
    if (
      parsed === null ||
      typeof parsed !== "object" ||
      typeof (parsed as GenerationMessage).type !== "string"
    )
      return;
    message = parsed as GenerationMessage;
  } catch {
    return;
  }
  const index = indexOf(message);
  const eventId = eventIdOf(message);
  switch (message.type) {
    case "chunk":
      callbacks.onChange(text(message.value), index);
      break;
    case "setCode":
      callbacks.onSetCode(text(message.value), index);
      break;
    case "status":
      callbacks.onStatusUpdate(text(message.value), index);
      break;
    case "variantComplete":
      callbacks.onVariantComplete(index);
      break;
    case "variantError":
      callbacks.onVariantError(index, text(message.value));
      break;
    case "variantCount": {
      const count = Number.parseInt(message.value === undefined ? "1" : text(message.value), 10);
      if (Number.isNaN(count)) break;
      console.log("Backend is using " + count + " variants");
      callbacks.onVariantCount(count);
      break;
    }
    case "variantModels": {
      const models = objectOf(message.data).models;
      callbacks.onVariantModels(Array.isArray(models) ? models : []);
      break;
    }
    case "thinking":
      if (eventId !== null) callbacks.onThinking(text(message.value), index, eventId);
      break;
    case "assistant":
      if (eventId !== null) callbacks.onAssistant(text(message.value), index, eventId);
      break;
    case "toolStart":
      if (eventId !== null) callbacks.onToolStart(objectOf(message.data), index, eventId);
      break;
    case "toolResult":
      if (eventId !== null) callbacks.onToolResult(objectOf(message.data), index, eventId);
      break;
    case "error": {
      const value = text(message.value);
      console.error("Error generating code", value);
      toast.error(value || GENERIC_GENERATION_ERROR);
      break;
    }
    default:
      break;
  }
}

/**
 * Opens one generation socket, puts it in the slot, sends the request once it is open and turns the
 * stream and the close into callbacks. A cancel made while the socket is still connecting is still a
 * cancel, not a connection failure.
 */
export function openGenerationSocket(
  slot: SocketSlot,
  request: GenerationRequest,
  callbacks: GenerationCallbacks,
): GenerationSocket {
  const url = backendWsUrl(GENERATION_PATH);
  console.log("Connecting to backend @ ", url);
  let cancelled = false;
  let ended = false;

  const fail = () => {
    if (ended) return;
    ended = true;
    toast.error(GENERIC_GENERATION_ERROR);
    callbacks.onCancel("connection_error");
  };

  let socket: WebSocket | null = null;
  try {
    socket = new WebSocket(url);
  } catch (error) {
    console.error("WebSocket error", error);
  }

  const handle: GenerationSocket = {
    socket,
    cancel() {
      if (cancelled || ended) return;
      cancelled = true;
      if (!socket) return;
      try {
        socket.close(CLOSE_CODE_USER_CANCEL);
      } catch (error) {
        console.error("Could not close the generation socket", error);
      }
    },
  };
  slot.current = handle;

  if (!socket) {
    queueMicrotask(fail);
    return handle;
  }
  const ws = socket;

  ws.addEventListener("open", () => {
    if (cancelled) return;
    ws.send(JSON.stringify(request));
  });

  ws.addEventListener("message", (event: MessageEvent) => {
    if (ended || typeof event.data !== "string") return;
    dispatchGenerationMessage(event.data, callbacks);
  });

  ws.addEventListener("error", (event) => {
    console.error("WebSocket error", event);
    if (!cancelled && !ended) toast.error(GENERIC_GENERATION_ERROR);
  });

  ws.addEventListener("close", (event: CloseEvent) => {
    if (ended) return;
    ended = true;
    console.log("Connection closed", event.code, event.reason);
    if (slot.current === handle) slot.current = null;
    if (cancelled || event.code === CLOSE_CODE_USER_CANCEL) {
      toast.success(GENERATION_CANCELLED_TEXT);
      callbacks.onCancel("user_cancelled");
    } else if (event.code === CLOSE_CODE_NORMAL) {
      callbacks.onComplete();
    } else if (event.code === CLOSE_CODE_KNOWN_ERROR) {
      console.error("Known server error", event);
      callbacks.onCancel("request_failed", event.reason || GENERIC_GENERATION_ERROR);
    } else {
      console.error("Unknown server or connection error", event);
      toast.error(GENERIC_GENERATION_ERROR);
      callbacks.onCancel("connection_error");
    }
  });

  return handle;
}
