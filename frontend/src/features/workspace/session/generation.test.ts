import toast from "react-hot-toast";
import { toasts } from "@/test/toastMock";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_SETTINGS, type StoredSettings } from "../settings/settings";
import { useAppStore } from "../stores/appStore";
import { userMessage } from "../stores/projectHelpers";
import { useProjectStore } from "../stores/projectStore";
import type { Commit } from "../types";
import { cancelCodeGeneration, resetProject, resetSessionsForTests, startGeneration } from "./generation";
import type { GenerationContext, GenerationInput } from "./request";
import { GENERATION_CANCELLED_TEXT, GENERIC_GENERATION_ERROR } from "./socket";
import { MockWebSocket } from "../testing/MockWebSocket";
import { resetWorkspaceForTests } from "../testing/resetWorkspace";

vi.mock("react-hot-toast", () => import("@/test/toastMock"));

const project = () => useProjectStore.getState();
const app = () => useAppStore.getState();
const commits = () => Object.values(project().commits);
const headCommit = (): Commit | undefined =>
  project().head ? project().commits[project().head!] : undefined;

const context = (settings: StoredSettings = DEFAULT_SETTINGS): GenerationContext => ({
  settings,
  designSystems: [],
});

const createInput = (text = "a pricing page"): GenerationInput => ({
  generationType: "create",
  inputMode: "text",
  prompt: { text, images: [], videos: [] },
  variantHistory: [userMessage(text)],
});

const editInput = (text = "make it blue", images: string[] = []): GenerationInput => ({
  generationType: "update",
  inputMode: "text",
  prompt: { text, fullText: text, images, videos: [] },
  history: [],
  optionCodes: ["<p>a</p>", "<p>b</p>"],
  variantHistory: [userMessage(text)],
});

/** Starts a create whose socket is open: the test plays the backend on it. */
function streamingCreate(): MockWebSocket {
  startGeneration(createInput(), context());
  const ws = MockWebSocket.latest();
  ws.open();
  return ws;
}

/** Runs a create to a normal end, leaving one committed-to-be version as the head. */
function finishedCreate(): string {
  const ws = streamingCreate();
  ws.receive({ type: "chunk", value: "<p>a</p>", variantIndex: 0 });
  ws.receive({ type: "variantComplete", variantIndex: 0 });
  ws.end(1000);
  return project().head!;
}

beforeEach(() => {
  resetWorkspaceForTests();
  vi.mocked(toast.success).mockClear();
  vi.mocked(toast.error).mockClear();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => resetSessionsForTests());

describe("starting a session", () => {
  it("makes the version the head, moves to CODING and sends one request once the socket opens", () => {
    startGeneration(createInput(), context({ ...DEFAULT_SETTINGS, numVariants: 4 }));
    const ws = MockWebSocket.latest();
    expect(ws.url).toBe("ws://127.0.0.1:7001/generate-code");
    expect(ws.sent).toEqual([]);
    expect(app().appState).toBe("CODING");
    expect(headCommit()).toMatchObject({ type: "ai_create", parentHash: null, isCommitted: false });
    expect(headCommit()!.variants).toHaveLength(4);
    expect(headCommit()!.variants[3].history).toEqual([userMessage("a pricing page")]);

    ws.open();
    expect(ws.request()).toMatchObject({ numVariants: 4, generationType: "create" });
  });

  it.each([
    [undefined, 2],
    [1, 1],
    [0, 2],
  ])("a create with numVariants %s starts %s options", (numVariants, count) => {
    const settings: StoredSettings = { ...DEFAULT_SETTINGS };
    if (numVariants === undefined) delete settings.numVariants;
    else settings.numVariants = numVariants;
    startGeneration(createInput(), context(settings));
    expect(headCommit()!.variants).toHaveLength(count);
  });

  it("an edit always starts two options, and a variantCount of 3 adds one with option 0's history", () => {
    const parent = finishedCreate();
    startGeneration(editInput(), context({ ...DEFAULT_SETTINGS, numVariants: 4 }));
    expect(headCommit()).toMatchObject({ type: "ai_edit", parentHash: parent });
    expect(headCommit()!.variants).toHaveLength(2);
    MockWebSocket.latest().open();
    MockWebSocket.latest().receive({ type: "variantCount", value: "3" });
    expect(headCommit()!.variants).toHaveLength(3);
    expect(headCommit()!.variants[2].history).toEqual([userMessage("make it blue")]);
    MockWebSocket.latest().receive({ type: "variantCount", value: "many" });
    MockWebSocket.latest().receive({ type: "variantCount", value: "0" });
    expect(headCommit()!.variants).toHaveLength(3);
  });
});

describe("the end of a session", () => {
  // kind, close code, then: phase, versions left, head is (the new version, its parent, none), toasts
  it.each([
    ["create", 1000, "CODE_READY", 1, "new", [], []],
    ["create", 4333, "INITIAL", 0, "none", [GENERATION_CANCELLED_TEXT], []],
    ["create", 4332, "CODE_READY", 1, "new", [], []],
    ["create", 1006, "INITIAL", 0, "none", [], [GENERIC_GENERATION_ERROR, GENERIC_GENERATION_ERROR]],
    ["create", 1011, "INITIAL", 0, "none", [], [GENERIC_GENERATION_ERROR]],
    ["edit", 1000, "CODE_READY", 2, "new", [], []],
    ["edit", 4333, "CODE_READY", 1, "parent", [GENERATION_CANCELLED_TEXT], []],
    ["edit", 4332, "CODE_READY", 1, "parent", [], []],
    ["edit", 1006, "CODE_READY", 1, "parent", [], [GENERIC_GENERATION_ERROR, GENERIC_GENERATION_ERROR]],
  ] as const)("%s closed with %s", (kind, code, phase, versions, head, success, error) => {
    const parent = kind === "edit" ? finishedCreate() : null;
    startGeneration(kind === "edit" ? editInput() : createInput(), context());
    const created = project().head;
    const ws = MockWebSocket.latest();
    ws.open();
    ws.receive({ type: "chunk", value: "<html>", variantIndex: 0 });
    ws.receive({ type: "thinking", value: "hmm", variantIndex: 1, eventId: "t1" });
    ws.end(code, code === 4332 ? "Model refused" : "");

    expect(app().appState).toBe(phase);
    expect(commits()).toHaveLength(versions);
    expect(project().head).toBe(head === "new" ? created : head === "parent" ? parent : null);
    expect(toasts()).toEqual({ success, error });
    if (head === "parent") {
      expect(project().latestCommitHash).toBe(parent);
      expect(project().commits[parent!].isCommitted).toBe(true);
    }
    if (head === "new") {
      const events = headCommit()!.variants[1].agentEvents;
      expect(events).toEqual([expect.objectContaining({ status: code === 4332 ? "error" : "complete" })]);
    }
  });

  it("a failed create marks only the options that never finished, with the close reason", () => {
    startGeneration(createInput(), context());
    const ws = MockWebSocket.latest();
    ws.open();
    ws.receive({ type: "variantCount", value: "3" });
    ws.receive({ type: "variantComplete", variantIndex: 0 });
    ws.receive({ type: "variantComplete", variantIndex: 1 });
    ws.end(4332, "Rate limited");
    expect(headCommit()!.variants.map((v) => [v.status, v.errorMessage])).toEqual([
      ["complete", undefined],
      ["complete", undefined],
      ["error", "Rate limited"],
    ]);
    expect(app().appState).toBe("CODE_READY");
  });

  it("a failed create without a reason shows the generic text on its options", () => {
    startGeneration(createInput(), context());
    MockWebSocket.latest().open();
    MockWebSocket.latest().end(4332, "");
    expect(headCommit()!.variants.every((v) => v.errorMessage === GENERIC_GENERATION_ERROR)).toBe(true);
  });

  it("a normal close fails the options the backend never finished, and only those", () => {
    startGeneration(createInput(), context({ ...DEFAULT_SETTINGS, numVariants: 4 }));
    const ws = MockWebSocket.latest();
    ws.open();
    ws.receive({ type: "variantComplete", variantIndex: 0 });
    ws.receive({ type: "variantError", variantIndex: 1, value: "Model overloaded" });
    ws.receive({ type: "chunk", value: "<p>half", variantIndex: 2 });
    ws.end(1000);
    expect(headCommit()!.variants.map((v) => [v.status, v.errorMessage, v.code])).toEqual([
      ["complete", undefined, ""],
      ["error", "Model overloaded", ""],
      ["error", "生成已结束，但此选项尚未完成。", "<p>half"],
      ["error", "生成已结束，但此选项尚未完成。", ""],
    ]);
    expect(app().appState).toBe("CODE_READY");
  });

  it("the backend's error message is toasted and changes nothing else", () => {
    startGeneration(createInput(), context());
    const ws = MockWebSocket.latest();
    ws.open();
    ws.receive({ type: "error", value: "No API key" });
    ws.receive({ type: "error" });
    expect(toasts().error).toEqual(["No API key", GENERIC_GENERATION_ERROR]);
    expect(app().appState).toBe("CODING");
  });
});

describe("cancelling", () => {
  it("closes with 4333; the answering close discards an edit and brings back its parent", () => {
    const parent = finishedCreate();
    startGeneration(editInput(), context());
    const ws = MockWebSocket.latest();
    ws.open();
    cancelCodeGeneration();
    expect(ws.clientCloseCode).toBe(4333);
    ws.end(4333);
    expect(project().head).toBe(parent);
    expect(app().appState).toBe("CODE_READY");
    expect(toasts().success).toEqual([GENERATION_CANCELLED_TEXT]);
  });

  it("a cancel while the socket is still connecting is a cancel, not a connection failure", () => {
    startGeneration(createInput(), context());
    const ws = MockWebSocket.latest();
    cancelCodeGeneration();
    expect(ws.sent).toEqual([]);
    expect(toasts()).toEqual({ success: [GENERATION_CANCELLED_TEXT], error: [] });
    expect(app().appState).toBe("INITIAL");
    expect(commits()).toHaveLength(0);
  });

  it("a new create cancels the running one, whose late close changes nothing of the new one", () => {
    startGeneration(createInput("first"), context());
    const first = MockWebSocket.latest();
    first.open();
    // What a create does: reset (which cancels), then start.
    cancelCodeGeneration();
    useProjectStore.setState({ commits: {}, head: null, latestCommitHash: null });
    startGeneration(createInput("second"), context());
    const second = MockWebSocket.latest();
    second.open();
    second.receive({ type: "thinking", value: "…", variantIndex: 0, eventId: "s1" });

    first.end(4333);
    expect(toasts().success).toEqual([GENERATION_CANCELLED_TEXT]);
    expect(app().appState).toBe("CODING");
    expect(headCommit()!.inputs!.text).toBe("second");
    expect(headCommit()!.variants[0].agentEvents[0].status).toBe("running");
  });
});

describe("every open socket", () => {
  /** Two sessions streaming at once, the older one superseded. */
  function twoStreaming(first: GenerationInput, second: GenerationInput) {
    startGeneration(first, context());
    const older = MockWebSocket.latest();
    older.open();
    startGeneration(second, context());
    const newer = MockWebSocket.latest();
    newer.open();
    return { older, newer };
  }
  function twoStreamingEdits() {
    finishedCreate();
    return twoStreaming(editInput("one"), editInput("two"));
  }
  const twoStreamingCreates = () => twoStreaming(createInput("one"), createInput("two"));

  it.each([
    ["a cancel", () => cancelCodeGeneration()],
    ["a reset (new project, new create)", () => resetProject()],
  ])("is closed with 4333 by %s, the earlier session's included", (_case, stop) => {
    const { older, newer } = twoStreamingEdits();
    stop();
    expect([older.clientCloseCode, newer.clientCloseCode]).toEqual([4333, 4333]);
  });

  it.each([
    ["two edits", twoStreamingEdits],
    ["two creates, the newer one's discard resetting the project", twoStreamingCreates],
  ])("shows one cancel toast for one cancel that closes %s", (_case, start) => {
    const { older, newer } = start();
    cancelCodeGeneration();
    newer.end(4333);
    older.end(4333);
    expect(toasts().success).toEqual([GENERATION_CANCELLED_TEXT]);

    // The next cancel is a cancel of its own.
    startGeneration(editInput("three"), context());
    const third = MockWebSocket.latest();
    third.open();
    cancelCodeGeneration();
    third.end(4333);
    expect(toasts().success).toEqual([GENERATION_CANCELLED_TEXT, GENERATION_CANCELLED_TEXT]);
  });

  it("but not by a new edit, and a closed socket is not closed again", () => {
    const { older, newer } = twoStreamingEdits();
    expect(older.clientCloseCode).toBeUndefined();
    older.end(1000);
    cancelCodeGeneration();
    expect(older.clientCloseCode).toBeUndefined();
    expect(newer.clientCloseCode).toBe(4333);
  });

  it("a superseded session's normal close fails its unfinished options too", () => {
    const { older } = twoStreamingEdits();
    const olderHash = Object.values(project().commits).find((c) => c.inputs?.text === "one")!.hash;
    older.receive({ type: "variantComplete", variantIndex: 1 });
    older.end(1000);
    expect(project().commits[olderHash].variants.map((v) => v.status)).toEqual(["error", "complete"]);
    expect(app().appState).toBe("CODING");
  });
});

describe("streamed chunks", () => {
  const codes = () => headCommit()!.variants.map((v) => v.code);

  it("land together at the next frame, one store update for many chunks", async () => {
    const ws = streamingCreate();
    let updates = 0;
    const unsubscribe = useProjectStore.subscribe(() => updates++);
    for (let i = 0; i < 50; i++) ws.receive({ type: "chunk", value: `<p>${i}</p>`, variantIndex: i % 2 });
    expect(codes()).toEqual(["", ""]);
    await new Promise((resolve) => requestAnimationFrame(resolve));
    unsubscribe();
    expect(updates).toBe(1);
    const expected = (parity: number) =>
      Array.from({ length: 50 }, (_, i) => i)
        .filter((i) => i % 2 === parity)
        .map((i) => `<p>${i}</p>`)
        .join("");
    expect(codes()).toEqual([expected(0), expected(1)]);
  });

  it("are in place before any later message is applied", () => {
    const ws = streamingCreate();
    ws.receive({ type: "chunk", value: "<p>", variantIndex: 0 });
    ws.receive({ type: "chunk", value: "hi</p>", variantIndex: 0 });
    ws.receive({ type: "variantComplete", variantIndex: 0 });
    ws.receive({ type: "chunk", value: "old", variantIndex: 1 });
    ws.receive({ type: "setCode", value: "new", variantIndex: 1 });
    ws.receive({ type: "chunk", value: "!", variantIndex: 1 });
    ws.end(1000);
    expect(headCommit()!.variants[0].history.at(-1)).toMatchObject({ role: "assistant", text: "<p>hi</p>" });
    expect(codes()).toEqual(["<p>hi</p>", "new!"]);
  });

  it("of a session whose version a newer one commits still reach it", () => {
    const parent = finishedCreate();
    startGeneration(editInput("one"), context(), parent);
    const older = MockWebSocket.latest();
    const olderHash = project().head!;
    older.open();
    older.receive({ type: "chunk", value: "<b>", variantIndex: 0 });
    startGeneration(editInput("two"), context(), parent);
    expect(project().commits[olderHash].variants[0].code).toBe("<b>");
  });
});

describe("a superseded session", () => {
  it("never changes the newer session's version, head, phase or trackers", () => {
    const base = finishedCreate();
    startGeneration(editInput("first edit"), context());
    const older = MockWebSocket.latest();
    older.open();
    older.receive({ type: "variantComplete", variantIndex: 0 });
    older.receive({ type: "thinking", value: "old", variantIndex: 1, eventId: "o1" });
    const olderHash = project().head!;

    startGeneration(editInput("second edit"), context(), olderHash);
    const newer = MockWebSocket.latest();
    const newerHash = project().head!;
    newer.open();
    newer.receive({ type: "thinking", value: "new", variantIndex: 0, eventId: "n1" });

    // The older one's version was committed: its open event ended before that.
    expect(project().commits[olderHash].variants[1].agentEvents[0].status).toBe("complete");

    older.receive({ type: "toolStart", variantIndex: 0, eventId: "o2", data: { name: "edit_file" } });
    older.receive({ type: "chunk", value: "late", variantIndex: 1 });
    older.end(4332, "backend died");

    expect(project().head).toBe(newerHash);
    expect(project().commits[olderHash]).toBeDefined();
    expect(project().commits[olderHash].variants.map((v) => [v.status, v.code])).toEqual([
      ["complete", ""],
      ["error", ""],
    ]);
    expect(app().appState).toBe("CODING");
    expect(headCommit()!.variants[0].agentEvents[0]).toMatchObject({ id: "n1", status: "running" });

    // The newer one's own tool start still finishes its thinking, and its end sets the phase.
    newer.receive({ type: "toolStart", variantIndex: 0, eventId: "n2", data: { name: "create_file" } });
    expect(headCommit()!.variants[0].agentEvents[0].status).toBe("complete");
    newer.end(1000);
    expect(app().appState).toBe("CODE_READY");
    expect(headCommit()!.variants[0].agentEvents.map((e) => e.status)).toEqual(["complete", "complete"]);
    expect(Object.keys(project().commits)).toEqual(expect.arrayContaining([base, olderHash, newerHash]));
  });

  it("a superseded edit's dropped connection neither discards its version nor touches the newer one", () => {
    finishedCreate();
    startGeneration(editInput("one"), context());
    const older = MockWebSocket.latest();
    older.open();
    startGeneration(editInput("two"), context());
    const newerHash = project().head;
    older.end(1006);
    expect(project().head).toBe(newerHash);
    expect(commits()).toHaveLength(3);
    expect(app().appState).toBe("CODING");
  });
});

describe("agent events and option completion", () => {
  const events = (i = 0) => headCommit()!.variants[i].agentEvents;

  it("toolStart finishes the option's thinking and assistant events; toolResult's ok decides the status", () => {
    const ws = streamingCreate();
    ws.receive({ type: "thinking", value: "plan ", variantIndex: 0, eventId: "t" });
    ws.receive({ type: "thinking", value: "more", variantIndex: 0, eventId: "t" });
    ws.receive({ type: "assistant", value: "Writing", variantIndex: 0, eventId: "a" });
    ws.receive({ type: "thinking", value: "other option", variantIndex: 1, eventId: "t1" });
    ws.receive({
      type: "toolStart",
      variantIndex: 0,
      eventId: "x",
      data: { name: "edit_file", input: { path: "index.html" } },
    });
    ws.receive({ type: "toolStart", variantIndex: 0, eventId: "y", data: { name: "create_file" } });
    ws.receive({
      type: "toolResult",
      variantIndex: 0,
      eventId: "x",
      data: { ok: false, output: "no match" },
    });
    ws.receive({ type: "toolResult", variantIndex: 0, eventId: "y", data: {} });

    expect(events().map((e) => [e.id, e.type, e.status])).toEqual([
      ["t", "thinking", "complete"],
      ["a", "assistant", "complete"],
      ["x", "tool", "error"],
      ["y", "tool", "complete"],
    ]);
    expect(events()[0].content).toBe("plan more");
    expect(events()[2]).toMatchObject({
      toolName: "edit_file",
      input: { path: "index.html" },
      output: "no match",
    });
    expect(events()[2].endedAt).toEqual(expect.any(Number));
    expect(events(1)[0].status).toBe("running");
  });

  it("a thinking or assistant event that the tracker replaces is finished", () => {
    const ws = streamingCreate();
    ws.receive({ type: "thinking", value: "a", variantIndex: 0, eventId: "t1" });
    ws.receive({ type: "thinking", value: "b", variantIndex: 0, eventId: "t2" });
    ws.receive({ type: "assistant", value: "c", variantIndex: 0, eventId: "a1" });
    ws.receive({ type: "assistant", value: "d", variantIndex: 0, eventId: "a2" });
    expect(events().map((e) => [e.id, e.status])).toEqual([
      ["t1", "complete"],
      ["t2", "running"],
      ["a1", "complete"],
      ["a2", "running"],
    ]);
  });

  it("every event still running at the close is finished, also one no tracker holds", () => {
    const ws = streamingCreate();
    ws.receive({ type: "toolStart", variantIndex: 0, eventId: "p1", data: { name: "a" } });
    ws.receive({ type: "toolStart", variantIndex: 0, eventId: "p2", data: { name: "b" } });
    ws.end(1000);
    expect(events().map((e) => e.status)).toEqual(["complete", "complete"]);
  });

  it.each(["thinking", "assistant", "toolStart", "toolResult"])(
    "a %s message without eventId changes nothing",
    (type) => {
      const ws = streamingCreate();
      const before = useProjectStore.getState();
      ws.receive({ type, value: "x", variantIndex: 0, data: { name: "n", ok: true } });
      ws.receive({ type, value: "x", variantIndex: 0, eventId: "", data: { name: "n", ok: true } });
      expect(useProjectStore.getState()).toBe(before);
    },
  );

  it("drops messages that are not JSON or of an unknown type", () => {
    const ws = streamingCreate();
    const before = useProjectStore.getState();
    ws.receive("{not json");
    ws.receive({ type: "mystery", value: "x", variantIndex: 0 });
    ws.receive({ type: "status", value: "Generating…", variantIndex: 0 });
    expect(useProjectStore.getState()).toBe(before);
  });

  it("a completed option with code gets an assistant entry once and its events end", () => {
    const ws = streamingCreate();
    ws.receive({ type: "chunk", value: "<p>", variantIndex: 0 });
    ws.receive({ type: "setCode", value: "<p>hi</p>", variantIndex: 0 });
    ws.receive({ type: "thinking", value: "x", variantIndex: 0, eventId: "t" });
    ws.receive({ type: "variantComplete", variantIndex: 0 });
    ws.receive({ type: "variantComplete", variantIndex: 0 });
    ws.receive({ type: "variantComplete", variantIndex: 1 });
    const [first, second] = headCommit()!.variants;
    expect(first.history.map((m) => [m.role, m.text])).toEqual([
      ["user", "a pricing page"],
      ["assistant", "<p>hi</p>"],
    ]);
    expect(first.status).toBe("complete");
    expect(first.agentEvents[0].status).toBe("complete");
    expect(second.history).toHaveLength(1);
  });

  it("a variantError fails the option and its events with the message", () => {
    const ws = streamingCreate();
    ws.receive({ type: "toolStart", variantIndex: 1, eventId: "x", data: { name: "edit_file" } });
    ws.receive({ type: "variantError", variantIndex: 1, value: "Model overloaded" });
    expect(headCommit()!.variants[1]).toMatchObject({ status: "error", errorMessage: "Model overloaded" });
    expect(headCommit()!.variants[1].agentEvents[0].status).toBe("error");
  });

  it("variantModels gives each option its model id", () => {
    const ws = streamingCreate();
    ws.receive({ type: "variantModels", data: { models: ["claude-sonnet-4-6", "gpt-5.5 (low thinking)"] } });
    expect(headCommit()!.variants.map((v) => v.model)).toEqual([
      "claude-sonnet-4-6",
      "gpt-5.5 (low thinking)",
    ]);
  });

  it.each([
    ["unchanged", "make it blue", ["data:a"], "", []],
    ["edited meanwhile", "make it red", ["data:a"], "make it red", ["data:a"]],
    ["images changed", "make it blue", ["data:b"], "make it blue", ["data:b"]],
  ])(
    "an edit's completion clears the pending edit only when %s",
    (_case, pending, images, leftText, leftImages) => {
      finishedCreate();
      startGeneration(editInput("make it blue", ["data:a"]), context());
      app().setUpdateInstruction(pending);
      app().setUpdateImages(images);
      const ws = MockWebSocket.latest();
      ws.open();
      ws.receive({ type: "variantComplete", variantIndex: 0 });
      expect(app().updateInstruction).toBe(leftText);
      expect(app().updateImages).toEqual(leftImages);
    },
  );
});
