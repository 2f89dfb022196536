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
import {
  GENERATION_CANCELLED_TEXT,
  GENERIC_GENERATION_ERROR,
  openGenerationSocket,
  type CancelReason,
  type GenerationCallbacks,
  type SocketSlot,
} from "./socket";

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
  readonly token: number;
  readonly hash: string;
  readonly kind: "create" | "edit";
  readonly trackers: Trackers;
}

// Module-level, beside the stores: a generation outlives the page that started it, and coming back
// to the route can still cancel it.
export const socketSlot: SocketSlot = { current: null };
let activeSession: GenerationSession | null = null;
let nextToken = 1;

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

/** Stops the latest session; its end follows from the close. */
export function cancelCodeGeneration() {
  socketSlot.current?.cancel();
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
    if (reason === null) return;
    const text =
      reason === "user_cancelled" ? GENERATION_CANCELLED_TEXT : (message ?? GENERIC_GENERATION_ERROR);
    markUnfinished(commit, text);
    return;
  }

  if (reason === null) {
    app().setAppState("CODE_READY");
  } else if (failed && session.kind === "create") {
    markUnfinished(commit, message ?? GENERIC_GENERATION_ERROR);
    app().setAppState("CODE_READY");
  } else {
    discardGeneration(session.hash);
  }
}

function markUnfinished(commit: Commit, text: string) {
  commit.variants.forEach((variant, index) => {
    if (variant.status === "generating") project().updateVariantStatus(commit.hash, index, "error", text);
  });
}

function callbacksFor(session: GenerationSession): GenerationCallbacks {
  const { hash } = session;
  return {
    onChange: (text, index) => project().appendCommitCode(hash, index, text),
    onSetCode: (code, index) => project().setCommitCode(hash, index, code),
    onStatusUpdate: () => {},
    onVariantComplete: (index) => {
      console.log("Variant " + index + " complete event received");
      project().updateVariantStatus(hash, index, "complete");
      const commit = commitOf(session);
      const code = commit?.variants[index]?.code ?? "";
      if (code.trim() !== "") project().appendVariantHistoryMessage(hash, index, assistantMessage(code));
      finishOption(session, index, "complete");
      if (commit && commit.type === "ai_edit" && samePendingEdit(commit)) {
        app().setUpdateInstruction("");
        app().setUpdateImages([]);
      }
    },
    onVariantError: (index, message) => {
      console.error("Error in variant " + index, message);
      project().updateVariantStatus(hash, index, "error", message);
      finishOption(session, index, "error");
    },
    onVariantCount: (count) => project().resizeVariants(hash, count),
    onVariantModels: (models) => project().setVariantModels(hash, models),
    onThinking: (text, index, id) => startEvent(session, "thinking", text, index, id),
    onAssistant: (text, index, id) => startEvent(session, "assistant", text, index, id),
    onToolStart: (data, index, id) => {
      finishTracked(session, "thinking", index, "complete", id);
      finishTracked(session, "assistant", index, "complete", id);
      project().startAgentEvent(hash, index, {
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
    },
    onToolResult: (data, index, id) => {
      project().finishAgentEvent(hash, index, id, {
        status: data.ok === false ? "error" : "complete",
        output: data.output,
        endedAt: Date.now(),
      });
      if (session.trackers.tool.get(index) === id) session.trackers.tool.delete(index);
    },
    onCancel: (reason, message) => endSession(session, reason, message),
    onComplete: () => endSession(session, null),
  };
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

  // The earlier session's version is about to be committed and take no more writes: end its events.
  if (activeSession) closeOpenAgentEvents("complete", activeSession);

  project().addCommit(commit);
  project().setHead(commit.hash);

  const session: GenerationSession = {
    token: nextToken++,
    hash: commit.hash,
    kind: isCreate ? "create" : "edit",
    trackers: { thinking: new Map(), assistant: new Map(), tool: new Map() },
  };
  activeSession = session;
  openGenerationSocket(socketSlot, request, callbacksFor(session));
  return session;
}

/** Forgets the session slot; for tests, as a reload would. */
export function resetSessionsForTests() {
  socketSlot.current = null;
  activeSession = null;
}
