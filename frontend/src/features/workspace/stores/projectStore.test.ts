import { beforeEach, describe, expect, it } from "vitest";
import type { AgentEvent, SelectedElement } from "../types";
import { initialAppState, useAppStore } from "./appStore";
import {
  assistantMessage,
  createCommit,
  registerPromptAssets,
  toWireHistory,
  userMessage,
} from "./projectHelpers";
import { initialProjectState, useProjectStore, type NewCommit } from "./projectStore";

const store = () => useProjectStore.getState();

function version(fields: Partial<NewCommit> = {}, options = 2): NewCommit {
  return {
    ...createCommit({
      type: "ai_create",
      parentHash: null,
      inputs: { text: "", images: [], videos: [] },
      variants: Array.from({ length: options }, () => ({ code: "" })),
    }),
    ...fields,
  };
}

/** Adds versions created one millisecond apart, oldest first. */
function addVersions(...fields: Partial<NewCommit>[]): string[] {
  return fields.map((f, i) => {
    const commit = version({ dateCreated: 1_000 + i, ...f });
    store().addCommit(commit);
    return commit.hash;
  });
}

const picked: SelectedElement = {
  html: "<button>Buy</button>",
  tagName: "button",
  path: ["body", "button"],
  sameMarkupCount: 1,
  sameMarkupPosition: 1,
  documentId: "doc-1",
};

beforeEach(() => {
  useProjectStore.setState(initialProjectState);
  useAppStore.setState(initialAppState);
});

describe("adding and removing versions", () => {
  it("completes the options, commits every earlier version and becomes the latest without moving head", () => {
    const [v1] = addVersions({});
    store().setHead(v1);
    const given = version({ dateCreated: 5_000 });
    given.variants = [
      { code: "", agentEvents: [{ id: "x" } as AgentEvent] },
      { code: "a", history: [userMessage("hi")], requestStartedAt: 7, status: "complete" },
    ];
    store().addCommit(given);

    const added = store().commits[given.hash];
    expect(added.variants[0]).toMatchObject({
      history: [],
      requestStartedAt: 5_000,
      status: "generating",
      agentEvents: [],
    });
    expect(added.variants[1]).toMatchObject({ requestStartedAt: 7, status: "complete", agentEvents: [] });
    expect(store().commits[v1].isCommitted).toBe(true);
    expect(added.isCommitted).toBe(false);
    expect(store().latestCommitHash).toBe(given.hash);
    expect(store().head).toBe(v1);
  });

  it("after removing the latest, the newest remaining version is the latest (not the parent)", () => {
    // v4 is an edit made from v1 while v2 and v3 exist.
    const [v1, v2, v3, v4] = addVersions({}, {}, {}, {});
    useProjectStore.setState((s) => ({
      commits: { ...s.commits, [v4]: { ...s.commits[v4], type: "ai_edit", parentHash: v1 } },
    }));
    store().setHead(v4);

    store().removeCommit(v4);
    expect(store().latestCommitHash).toBe(v3);
    expect(store().head).toBe(v4);
    expect(Object.values(store().commits).every((c) => c.isCommitted)).toBe(true);

    store().removeCommit(v2);
    expect(store().latestCommitHash).toBe(v3);

    store().removeCommit(v3);
    store().removeCommit(v1);
    expect(store().latestCommitHash).toBeNull();
  });

  it("ignores the removal of an unknown version", () => {
    addVersions({});
    const before = store();
    store().removeCommit("nope");
    expect(store()).toBe(before);
  });
});

describe("writes to options", () => {
  it("copy only the path to the changed option; other versions and options keep their identity", () => {
    const [v1, v2] = addVersions({}, {});
    const before = store().commits;
    store().appendCommitCode(v2, 1, "<div>");
    store().appendCommitCode(v2, 1, "</div>");

    const after = store().commits;
    expect(after[v2].variants[1].code).toBe("<div></div>");
    expect(after[v1]).toBe(before[v1]);
    expect(after[v2]).not.toBe(before[v2]);
    expect(after[v2].variants[0]).toBe(before[v2].variants[0]);
    expect(after[v2].variants[1].history).toBe(before[v2].variants[1].history);
  });

  it("a batch of appends yields the text of the appends one by one, in one update of the touched path", () => {
    const chunks: [number, string][] = [
      [0, "<main>"],
      [2, "<nav>"],
      [0, "<h1>Hi</h1>"],
      [2, ""],
      [0, "</main>"],
      [2, "</nav>"],
    ];
    const [other, streamed] = addVersions({}, { variants: [{ code: "a" }, { code: "b" }, { code: "c" }] });
    const start = store().commits;
    for (const [index, text] of chunks) store().appendCommitCode(streamed, index, text);
    const oneByOne = store().commits[streamed].variants.map((v) => v.code);

    useProjectStore.setState({ commits: start });
    const joined = new Map<number, string>();
    for (const [index, text] of chunks) joined.set(index, (joined.get(index) ?? "") + text);
    let updates = 0;
    const unsubscribe = useProjectStore.subscribe(() => updates++);
    store().appendCommitCodes(new Map([[streamed, joined]]));
    unsubscribe();

    const after = store().commits;
    expect(updates).toBe(1);
    expect(after[streamed].variants.map((v) => v.code)).toEqual(oneByOne);
    expect(after[other]).toBe(start[other]);
    expect(after[streamed].variants[1]).toBe(start[streamed].variants[1]);
    expect(after[streamed].variants[0].history).toBe(start[streamed].variants[0].history);
  });

  it("a batch for committed or missing versions and unknown options leaves the store as it was", () => {
    const [committed] = addVersions({}, {});
    const before = store();
    store().appendCommitCodes(
      new Map([
        [committed, new Map([[0, "x"]])],
        ["missing", new Map([[0, "x"]])],
      ]),
    );
    store().appendCommitCodes(
      new Map([
        [
          store().latestCommitHash!,
          new Map([
            [7, "x"],
            [0, ""],
          ]),
        ],
      ]),
    );
    expect(store()).toBe(before);
  });

  it.each([
    ["appendCommitCode", (h: string) => store().appendCommitCode(h, 0, "x")],
    ["setCommitCode", (h: string) => store().setCommitCode(h, 0, "x")],
    [
      "appendVariantHistoryMessage",
      (h: string) => store().appendVariantHistoryMessage(h, 0, userMessage("x")),
    ],
    ["setVariantModels", (h: string) => store().setVariantModels(h, ["m"])],
    [
      "startAgentEvent",
      (h: string) =>
        store().startAgentEvent(h, 0, {
          id: "e",
          type: "tool",
          status: "running",
          content: "",
          startedAt: 1,
        }),
    ],
    ["a missing version", () => store().appendCommitCode("missing", 0, "x")],
    ["an index that names no option", (h: string) => store().setCommitCode(h, 5, "x")],
  ])("%s for a committed version leaves the store exactly as it was", (_name, write) => {
    const [v1] = addVersions({}, {});
    const before = store();
    write(v1);
    expect(store()).toBe(before);
  });

  it("status changes and resizes still reach a committed version", () => {
    const [v1] = addVersions({}, {});
    store().updateVariantStatus(v1, 0, "error", "boom");
    store().resizeVariants(v1, 3);
    expect(store().commits[v1].variants.map((v) => v.status)).toEqual(["error", "generating", "generating"]);
    expect(store().commits[v1].variants[0].errorMessage).toBe("boom");
  });

  it("keeps completedAt from the first finish, clears it when generating again, and the error text only with error", () => {
    const [v1] = addVersions({});
    store().updateVariantStatus(v1, 0, "error", "boom");
    const first = store().commits[v1].variants[0].completedAt;
    expect(first).toEqual(expect.any(Number));
    store().updateVariantStatus(v1, 0, "complete");
    expect(store().commits[v1].variants[0]).toMatchObject({ status: "complete", completedAt: first });
    expect(store().commits[v1].variants[0]).not.toHaveProperty("errorMessage");
    store().updateVariantStatus(v1, 0, "generating");
    expect(store().commits[v1].variants[0]).not.toHaveProperty("completedAt");
  });

  it("drops a history message only when it repeats the last entry", () => {
    const [v1] = addVersions({});
    const a = userMessage("make it blue", ["img1"]);
    store().appendVariantHistoryMessage(v1, 0, a);
    store().appendVariantHistoryMessage(v1, 0, userMessage("make it blue", ["img1"]));
    store().appendVariantHistoryMessage(v1, 0, userMessage("make it blue", ["img2"]));
    store().appendVariantHistoryMessage(v1, 0, a);
    const history = store().commits[v1].variants[0].history;
    expect(history.map((m) => m.imageAssetIds[0])).toEqual(["img1", "img2", "img1"]);
    expect(history[0].imageAssetIds).not.toBe(a.imageAssetIds);
  });

  it("refuses to change the selected option of a committed version", () => {
    const [v1, v2] = addVersions({}, {});
    store().updateSelectedVariantIndex(v2, 1);
    expect(store().commits[v2].selectedVariantIndex).toBe(1);
    expect(() => store().updateSelectedVariantIndex(v1, 1)).toThrow(
      "Attempted to update selected variant index of a committed commit",
    );
    expect(store().commits[v1].selectedVariantIndex).toBe(0);
  });

  it("takes the model ids that exist and keeps the rest", () => {
    const [v1] = addVersions({});
    store().setVariantModels(v1, ["m0"]);
    store().setVariantModels(v1, [undefined, "m1"]);
    expect(store().commits[v1].variants.map((v) => v.model)).toEqual(["m0", "m1"]);
  });
});

describe("resizing", () => {
  it("grows with fresh copies of option 0's history and shrinks the selection into the list", () => {
    const [v1] = addVersions({ dateCreated: 42 });
    store().appendVariantHistoryMessage(v1, 0, userMessage("hello", ["i"]));
    store().updateSelectedVariantIndex(v1, 1);

    store().resizeVariants(v1, 4);
    let variants = store().commits[v1].variants;
    expect(variants).toHaveLength(4);
    expect(variants[3]).toMatchObject({
      code: "",
      status: "generating",
      requestStartedAt: 42,
      agentEvents: [],
    });
    expect(variants[3].history).toEqual(variants[0].history);
    expect(variants[3].history).not.toBe(variants[0].history);
    expect(variants[3].history[0].imageAssetIds).not.toBe(variants[2].history[0].imageAssetIds);

    store().resizeVariants(v1, 1);
    variants = store().commits[v1].variants;
    expect(variants).toHaveLength(1);
    expect(store().commits[v1].selectedVariantIndex).toBe(0);
  });

  it.each([0, -1, 1.5, Number.NaN])("ignores a count of %s", (count) => {
    const [v1] = addVersions({});
    const before = store();
    store().resizeVariants(v1, count);
    expect(store()).toBe(before);
  });
});

describe("agent events", () => {
  const event = (fields: Partial<AgentEvent>): AgentEvent => ({
    id: "e1",
    type: "thinking",
    status: "running",
    content: "",
    startedAt: 100,
    ...fields,
  });

  it("a start for a known id keeps the first start time, the text and the end time, but runs again", () => {
    const [v1] = addVersions({});
    store().startAgentEvent(v1, 0, event({}));
    store().appendAgentEventContent(v1, 0, "e1", "pondering");
    store().finishAgentEvent(v1, 0, "e1", { status: "complete", endedAt: 200 });
    store().startAgentEvent(v1, 0, event({ startedAt: 300 }));
    expect(store().commits[v1].variants[0].agentEvents).toEqual([
      expect.objectContaining({ status: "running", startedAt: 100, content: "pondering", endedAt: 200 }),
    ]);
  });

  it("a second finish changes neither the end time nor the final status, but may replace the output", () => {
    const [v1] = addVersions({});
    store().startAgentEvent(v1, 0, event({ type: "tool", toolName: "edit_file" }));
    store().finishAgentEvent(v1, 0, "e1", { status: "error", output: "first", endedAt: 200 });
    store().finishAgentEvent(v1, 0, "e1", { status: "complete", output: "second", endedAt: 900 });
    expect(store().commits[v1].variants[0].agentEvents[0]).toMatchObject({
      status: "error",
      endedAt: 200,
      output: "second",
      toolName: "edit_file",
    });
  });

  it("content and finishes for an unknown id change nothing", () => {
    const [v1] = addVersions({});
    store().startAgentEvent(v1, 0, event({}));
    const before = store();
    store().appendAgentEventContent(v1, 0, "other", "x");
    store().finishAgentEvent(v1, 0, "other", { status: "complete" });
    expect(store()).toBe(before);
  });
});

describe("prompt assets", () => {
  it("gives one id per distinct trimmed URL and type, and none for blank URLs", () => {
    const a = registerPromptAssets("image", [" data:a ", "data:a", "data:b", "  ", ""]);
    expect(a).toHaveLength(3);
    expect(a[0]).toBe(a[1]);
    expect(a[2]).not.toBe(a[0]);
    expect(a[0]).toMatch(/^[A-Za-z0-9_-]{21}$/);

    const again = registerPromptAssets("image", ["data:a"]);
    expect(again).toEqual([a[0]]);
    const asVideo = registerPromptAssets("video", ["data:a"]);
    expect(asVideo[0]).not.toBe(a[0]);
    expect(Object.values(store().assetsById)).toHaveLength(3);
    expect(store().assetsById[a[0]]).toEqual({ id: a[0], type: "image", dataUrl: "data:a" });
  });

  it("turns a history into its request form, leaving out ids without a URL", () => {
    const [img] = registerPromptAssets("image", ["data:image/png;base64,AAA"]);
    const [vid] = registerPromptAssets("video", ["data:video/webm;base64,BBB"]);
    store().upsertPromptAssets([{ id: "empty", type: "image", dataUrl: "" }]);
    const wire = toWireHistory([
      userMessage("go", [img, "missing", "empty"], [vid]),
      assistantMessage("<html></html>"),
    ]);
    expect(wire).toEqual([
      {
        role: "user",
        text: "go",
        images: ["data:image/png;base64,AAA"],
        videos: ["data:video/webm;base64,BBB"],
      },
      { role: "assistant", text: "<html></html>", images: [], videos: [] },
    ]);
  });

  it("ignores an empty upsert", () => {
    const before = store();
    store().upsertPromptAssets([]);
    expect(store()).toBe(before);
  });
});

describe("head and select mode", () => {
  it("a new head leaves select mode and clears the pick; the same head changes nothing", () => {
    const [v1, v2] = addVersions({}, {});
    store().setHead(v1);
    useAppStore.getState().toggleInSelectAndEditMode();
    useAppStore.getState().setSelectedElement(picked);

    store().setHead(v1);
    expect(useAppStore.getState()).toMatchObject({ inSelectAndEditMode: true, selectedElement: picked });

    store().setHead(v2);
    expect(useAppStore.getState()).toMatchObject({ inSelectAndEditMode: false, selectedElement: null });
    expect(store().head).toBe(v2);
  });

  it("toggling select mode off clears the pick", () => {
    const app = useAppStore.getState;
    app().toggleInSelectAndEditMode();
    app().setSelectedElement(picked);
    app().toggleInSelectAndEditMode();
    expect(app()).toMatchObject({ inSelectAndEditMode: false, selectedElement: null });
  });
});
