import toast from "react-hot-toast";
import { useAppStore } from "../stores/appStore";
import { assistantMessage, copyHistory, createCommit } from "../stores/projectHelpers";
import { useProjectStore } from "../stores/projectStore";
import type { AgentEventStatus, AgentEventType, Commit } from "../types";
import {
  buildGenerationRequest,
  createVariantCount,
  EDIT_VARIANT_COUNT,
  type GenerationContext,
  type GenerationInput,
} from "./request";
import { flushChunks, queueChunk, resetChunkQueueForTests } from "./chunkQueue";
import {
  GENERATION_CANCELLED_TEXT,
  GENERIC_GENERATION_ERROR,
  openGenerationSocket,
  type CancelReason,
  type GenerationEvent,
  type GenerationSocket,
  type SocketRegistry,
} from "./socket";

/** The error text of an option the backend left unfinished when it closed normally. */
export const UNFINISHED_OPTION_TEXT = "生成已结束，但此选项尚未完成。";

/** Per option, the id of its latest open event of one kind. */
type Tracker = Map<number, string>;

interface Trackers {
  thinking: Tracker;
  assistant: Tracker;
  tool: Tracker;
}

/**
 * One running generation. Each session keeps its own trackers, and only the latest session may
 * change the phase, the head or the versions list, so an earlier one that ends late cannot undo a
 * newer one.
 */
export interface GenerationSession {
  readonly hash: string;
  readonly kind: "create" | "edit";
  readonly trackers: Trackers;
  /** The options that received "variantComplete". */
  readonly completed: Set<number>;
}

// Module-level, beside the stores: a generation outlives the page that started it, and coming back
// to the route can still cancel it.
export const openSockets: SocketRegistry = { open: new Set() };
let activeSession: GenerationSession | null = null;

export function currentSession(): GenerationSession | null {
  return activeSession;
}

const project = () => useProjectStore.getState();
const app = () => useAppStore.getState();

function commitOf(session: GenerationSession): Commit | undefined {
  return project().commits[session.hash];
}

/** Finishes the option's tracked event of one kind, if any, and forgets it. */
function finishTracked(
  session: GenerationSession,
  kind: keyof Trackers,
  index: number,
  status: AgentEventStatus,
  unlessId?: string,
) {
  const id = session.trackers[kind].get(index);
  if (id === undefined || id === unlessId) return;
  session.trackers[kind].delete(index);
  project().finishAgentEvent(session.hash, index, id, { status, endedAt: Date.now() });
}

function finishOption(session: GenerationSession, index: number, status: AgentEventStatus) {
  for (const kind of ["thinking", "assistant", "tool"] as const) finishTracked(session, kind, index, status);
}

/**
 * Finishes every open event of the session: the tracked ones, and those a tracker no longer holds
 * (an earlier tool of a parallel run), so none stays "running" once the session is over.
 */
export function closeOpenAgentEvents(
  status: AgentEventStatus,
  session: GenerationSession | null = activeSession,
) {
  if (!session) return;
  for (const tracker of Object.values(session.trackers)) tracker.clear();
  const commit = commitOf(session);
  if (!commit) return;
  const now = Date.now();
  commit.variants.forEach((variant, index) => {
    for (const event of variant.agentEvents) {
      if (event.status === "running")
        project().finishAgentEvent(session.hash, index, event.id, { status, endedAt: now });
    }
  });
}

// One cancel closes every open socket, and each close reports the cancel: the sockets of one
// cancel share its one toast.
interface CancelToast {
  shown: boolean;
}
const cancelToastOf = new WeakMap<GenerationSocket, CancelToast>();

/**
 * Stops every session of the page, the latest and any earlier one still streaming into its
 * committed version (which would otherwise keep generating at the user's cost); each one's end
 * follows from its close.
 */
export function cancelCodeGeneration() {
  const cancel: CancelToast = { shown: false };
  for (const socket of [...openSockets.open]) {
    // A socket already cancelled and still closing stays with the cancel that closed it.
    if (!cancelToastOf.has(socket)) cancelToastOf.set(socket, cancel);
    socket.cancel();
  }
}

/** Cancels and empties the project. */
export function resetProject() {
  cancelCodeGeneration();
  const a = app();
  a.setAppState("INITIAL");
  a.setUpdateInstruction("");
  a.setUpdateImages([]);
  a.disableInSelectAndEditMode();
  const p = project();
  p.resetCommits();
  p.resetHead();
  p.resetPromptAssets();
  p.setInputMode("image");
  p.setReferenceImages([]);
}

/** Drops a failed or cancelled version: a create empties the project, an edit returns to its parent. */
export function discardGeneration(hash: string) {
  const commit = project().commits[hash];
  if (!commit) return;
  if (commit.type !== "ai_edit") {
    resetProject();
    return;
  }
  project().removeCommit(hash);
  if (commit.parentHash && project().commits[commit.parentHash]) project().setHead(commit.parentHash);
  app().setAppState("CODE_READY");
}

function startEvent(
  session: GenerationSession,
  kind: "thinking" | "assistant",
  text: string,
  index: number,
  id: string,
) {
  // A newer event of the same kind replaces the tracked one: that one is over.
  finishTracked(session, kind, index, "complete", id);
  session.trackers[kind].set(index, id);
  const type: AgentEventType = kind;
  project().startAgentEvent(session.hash, index, {
    id,
    type,
    status: "running",
    content: "",
    startedAt: Date.now(),
  });
  project().appendAgentEventContent(session.hash, index, id, text);
}

function samePendingEdit(commit: Commit): boolean {
  const inputs = commit.inputs;
  if (!inputs) return false;
  const { updateInstruction, updateImages } = app();
  return (
    updateInstruction === inputs.text &&
    updateImages.length === inputs.images.length &&
    updateImages.every((url, i) => url === inputs.images[i])
  );
}

function endSession(session: GenerationSession, reason: CancelReason | null, message?: string) {
  const wasLatest = activeSession === session;
  if (wasLatest) activeSession = null;
  const failed = reason === "request_failed";
  closeOpenAgentEvents(failed ? "error" : "complete", session);
  const commit = commitOf(session);
  if (!commit) return;

  if (!wasLatest) {
    // A newer session owns the phase and the head; an unfinished option of this one is marked so
    // that it does not spin for ever.
    const text =
      reason === null
        ? UNFINISHED_OPTION_TEXT
        : reason === "user_cancelled"
          ? GENERATION_CANCELLED_TEXT
          : (message ?? GENERIC_GENERATION_ERROR);
    markUnfinished(session, commit, text);
    return;
  }

  if (reason === null) {
    markUnfinished(session, commit, UNFINISHED_OPTION_TEXT);
    app().setAppState("CODE_READY");
  } else if (failed && session.kind === "create") {
    markUnfinished(session, commit, message ?? GENERIC_GENERATION_ERROR);
    app().setAppState("CODE_READY");
  } else {
    discardGeneration(session.hash);
  }
}

function markUnfinished(session: GenerationSession, commit: Commit, text: string) {
  commit.variants.forEach((variant, index) => {
    if (variant.status === "generating" && !session.completed.has(index))
      project().updateVariantStatus(commit.hash, index, "error", text);
  });
}

/** The toasts of a session, all from here; they show whether or not its version still exists. */
function toastFor(event: GenerationEvent, socket: GenerationSocket) {
  if (event.type === "error") toast.error(event.message || GENERIC_GENERATION_ERROR);
  else if (event.type === "socketError") toast.error(GENERIC_GENERATION_ERROR);
  else if (event.type === "end" && event.reason === "user_cancelled") {
    const cancel = cancelToastOf.get(socket);
    if (!cancel?.shown) toast.success(GENERATION_CANCELLED_TEXT);
    if (cancel) cancel.shown = true;
  } else if (event.type === "end" && event.reason === "connection_error")
    toast.error(GENERIC_GENERATION_ERROR);
}

function completeOption(session: GenerationSession, index: number) {
  const { hash } = session;
  console.log("Variant " + index + " complete event received");
  session.completed.add(index);
  project().updateVariantStatus(hash, index, "complete");
  const commit = commitOf(session);
  const code = commit?.variants[index]?.code ?? "";
  if (code.trim() !== "") project().appendVariantHistoryMessage(hash, index, assistantMessage(code));
  finishOption(session, index, "complete");
  if (commit && commit.type === "ai_edit" && samePendingEdit(commit)) {
    app().setUpdateInstruction("");
    app().setUpdateImages([]);
  }
}

function startTool(session: GenerationSession, index: number, id: string, data: Record<string, unknown>) {
  finishTracked(session, "thinking", index, "complete", id);
  finishTracked(session, "assistant", index, "complete", id);
  project().startAgentEvent(session.hash, index, {
    id,
    type: "tool",
    status: "running",
    toolName:
      typeof data.name === "string" ? data.name : data.name === undefined ? undefined : String(data.name),
    input: data.input,
    content: "",
    startedAt: Date.now(),
  });
  session.trackers.tool.set(index, id);
}

function finishTool(session: GenerationSession, index: number, id: string, data: Record<string, unknown>) {
  project().finishAgentEvent(session.hash, index, id, {
    status: data.ok === false ? "error" : "complete",
    output: data.output,
    endedAt: Date.now(),
  });
  if (session.trackers.tool.get(index) === id) session.trackers.tool.delete(index);
}

/** Every event of a session is applied here, one at a time, in arrival order. */
function applyEvent(session: GenerationSession, socket: GenerationSocket, event: GenerationEvent) {
  // Chunks wait for the next frame; anything else first lets the chunks before it land.
  if (event.type !== "chunk") flushChunks();
  toastFor(event, socket);
  const { hash } = session;
  switch (event.type) {
    case "chunk":
      queueChunk(hash, event.index, event.text);
      break;
    case "setCode":
      project().setCommitCode(hash, event.index, event.code);
      break;
    case "status":
      break; // accepted, not shown
    case "variantComplete":
      completeOption(session, event.index);
      break;
    case "variantError":
      console.error("Error in variant " + event.index, event.message);
      project().updateVariantStatus(hash, event.index, "error", event.message);
      finishOption(session, event.index, "error");
      break;
    case "variantCount":
      console.log("Backend is using " + event.count + " variants");
      project().resizeVariants(hash, event.count);
      break;
    case "variantModels":
      project().setVariantModels(hash, event.models);
      break;
    case "thinking":
    case "assistant":
      startEvent(session, event.type, event.text, event.index, event.eventId);
      break;
    case "toolStart":
      startTool(session, event.index, event.eventId, event.data);
      break;
    case "toolResult":
      finishTool(session, event.index, event.eventId, event.data);
      break;
    case "error":
      console.error("Error generating code", event.message);
      break;
    case "socketError":
      break; // the close that follows ends the session
    case "end":
      endSession(session, event.reason, event.message);
      break;
  }
}

/** Starts a session for a new version: a create, or an edit of `parentHash` (the head by default). */
export function startGeneration(
  input: GenerationInput,
  context: GenerationContext,
  parentHash: string | null = project().head,
): GenerationSession {
  app().setAppState("CODING");
  const request = buildGenerationRequest(input, context);
  const isCreate = input.generationType === "create";
  const count = isCreate ? createVariantCount(context.settings) : EDIT_VARIANT_COUNT;
  const variants = Array.from({ length: count }, () => ({
    code: "",
    history: copyHistory(input.variantHistory),
  }));

  const commit = createCommit({
    type: isCreate ? "ai_create" : "ai_edit",
    parentHash: isCreate ? null : parentHash,
    inputs:
      isCreate && input.isAssetExtractionEnabled !== undefined
        ? { ...input.prompt, isAssetExtractionEnabled: input.isAssetExtractionEnabled }
        : input.prompt,
    variants,
  });

  // The earlier session's version is about to be committed and take no more writes: its chunks
  // that have arrived land first, and its events end.
  flushChunks();
  if (activeSession) closeOpenAgentEvents("complete", activeSession);

  project().addCommit(commit);
  project().setHead(commit.hash);

  const session: GenerationSession = {
    hash: commit.hash,
    kind: isCreate ? "create" : "edit",
    trackers: { thinking: new Map(), assistant: new Map(), tool: new Map() },
    completed: new Set(),
  };
  activeSession = session;
  // Events arrive from the event loop, after the handle is assigned.
  const socket: GenerationSocket = openGenerationSocket(openSockets, request, (event) =>
    applyEvent(session, socket, event),
  );
  return session;
}

/** Forgets the session slot; for tests, as a reload would. */
export function resetSessionsForTests() {
  openSockets.open.clear();
  activeSession = null;
  resetChunkQueueForTests();
}
