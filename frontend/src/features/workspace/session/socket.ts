import { backendWsUrl, noteBackendAnswered } from "@/shared/api/backend";
import { parseGenerationMessage, type GenerationEvent } from "./events";
import type { GenerationRequest } from "./request";

export type { CancelReason, GenerationEvent } from "./events";

export const GENERATION_PATH = "/generate-code";

export const CLOSE_CODE_NORMAL = 1000;
export const CLOSE_CODE_KNOWN_ERROR = 4332;
export const CLOSE_CODE_USER_CANCEL = 4333;

export const GENERIC_GENERATION_ERROR =
  "Error generating code. Check the Developer Console AND the backend logs for details. Feel free to open a Github issue.";
export const GENERATION_CANCELLED_TEXT = "Code generation cancelled";

/** A running session's socket, with the one way the client ends it. */
export interface GenerationSocket {
  readonly socket: WebSocket | null;
  /** Closes with 4333; the close that follows counts as a cancel whatever code it carries. */
  cancel(): void;
}

/** The page's open generation sockets, from their opening to their close. */
export interface SocketRegistry {
  open: Set<GenerationSocket>;
}

/** How a close code ends the session; a cancel asked for by the client wins over the code. */
function endOf(event: CloseEvent, cancelled: boolean): GenerationEvent {
  if (cancelled || event.code === CLOSE_CODE_USER_CANCEL) return { type: "end", reason: "user_cancelled" };
  if (event.code === CLOSE_CODE_NORMAL) return { type: "end", reason: null };
  if (event.code === CLOSE_CODE_KNOWN_ERROR) {
    console.error("Known server error", event);
    return { type: "end", reason: "request_failed", message: event.reason || GENERIC_GENERATION_ERROR };
  }
  console.error("Unknown server or connection error", event);
  return { type: "end", reason: "connection_error" };
}

/**
 * Opens one generation socket, registers it while it is open, sends the request once it is open
 * and reports the stream, the error event and the close as `GenerationEvent`s, in arrival order and
 * nothing after the end. A cancel made while the socket is still connecting is still a cancel.
 */
export function openGenerationSocket(
  registry: SocketRegistry,
  request: GenerationRequest,
  onEvent: (event: GenerationEvent) => void,
): GenerationSocket {
  const url = backendWsUrl(GENERATION_PATH);
  console.log("Connecting to backend @ ", url);
  let cancelled = false;
  let ended = false;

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

  const end = (event: GenerationEvent) => {
    if (ended) return;
    ended = true;
    registry.open.delete(handle);
    onEvent(event);
  };

  if (!socket) {
    queueMicrotask(() => end({ type: "end", reason: "connection_error" }));
    return handle;
  }
  registry.open.add(handle);
  const ws = socket;

  ws.addEventListener("open", () => {
    noteBackendAnswered();
    if (cancelled) return;
    ws.send(JSON.stringify(request));
  });

  ws.addEventListener("message", (event: MessageEvent) => {
    if (ended || typeof event.data !== "string") return;
    const parsed = parseGenerationMessage(event.data);
    if (parsed) onEvent(parsed);
  });

  ws.addEventListener("error", (event) => {
    console.error("WebSocket error", event);
    if (!cancelled && !ended) onEvent({ type: "socketError" });
  });

  ws.addEventListener("close", (event: CloseEvent) => {
    if (ended) return;
    console.log("Connection closed", event.code, event.reason);
    end(endOf(event, cancelled));
  });

  return handle;
}
