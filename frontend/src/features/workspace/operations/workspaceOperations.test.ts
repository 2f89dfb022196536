import toast from "react-hot-toast";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_SETTINGS, type StoredSettings } from "../settings/settings";
import { Stack } from "../settings/vocabulary";
import { MockWebSocket } from "../testing/MockWebSocket";
import { useAppStore } from "../stores/appStore";
import { useProjectStore } from "../stores/projectStore";
import type { Commit, Prompt, SelectedElement } from "../types";
import { SELECTED_HTML_MAX_CHARS, TRUNCATION_MARK } from "./elementPrompt";
import { createWorkspaceOperations, discardLaterVersionsQuestion, TEXTS } from "./workspaceOperations";
import { resetWorkspaceForTests } from "../testing/resetWorkspace";

vi.mock("react-hot-toast", () => import("@/test/toastMock"));

const project = () => useProjectStore.getState();
const app = () => useAppStore.getState();
const head = (): Commit => project().commits[project().head!];

let settings: StoredSettings;
let attached: boolean;
const confirm = vi.fn<(message: string) => boolean>();
const ops = createWorkspaceOperations({
  getContext: () => ({ settings, designSystems: [] }),
  setSettings: (next) => {
    settings = typeof next === "function" ? next(settings) : next;
  },
  isSelectionAttached: () => attached,
  confirm: (message) => confirm(message),
});

/** Opens the latest socket and returns what it sent. */
type SentRequest = Record<string, unknown> & {
  prompt: Required<Pick<Prompt, "text" | "fullText" | "images" | "videos">> & Prompt;
  history: unknown[];
  optionCodes: string[];
};

function sent(): SentRequest {
  const ws = MockWebSocket.latest();
  ws.open();
  return ws.request() as SentRequest;
}

/** Streams one complete option into the latest session and ends it normally. */
function finish(code: string, index = 0) {
  const ws = MockWebSocket.latest();
  if (ws.readyState !== MockWebSocket.OPEN) ws.open();
  ws.receive({ type: "setCode", value: code, variantIndex: index });
  ws.receive({ type: "variantComplete", variantIndex: index });
  ws.end(1000);
}

const PNG = "data:image/png;base64,iVBORw0KGgo=";
const JPG = "data:image/jpeg;base64,/9j/4AAQ";

beforeEach(() => {
  resetWorkspaceForTests();
  settings = { ...DEFAULT_SETTINGS };
  attached = true;
  confirm.mockReset();
  vi.mocked(toast.error).mockClear();
  vi.spyOn(console, "log").mockImplementation(() => {});
});

describe("guards", () => {
  const importThenBreak = (mutate: (c: Commit) => void) => () => {
    ops.importFromCode({ code: "<p>x</p>", stack: Stack.HTML_CSS });
    const c = head();
    mutate(c);
    MockWebSocket.instances = [];
  };

  it.each<[string, () => void, () => void, string, string?]>([
    ["an empty instruction", () => {}, () => ops.doUpdate("   \n "), TEXTS.emptyInstruction],
    [
      "an edit without a head",
      () => {},
      () => ops.doUpdate("make it blue"),
      TEXTS.updateNoHead,
      "Update called with no head",
    ],
    [
      "an edit of a missing head",
      () => useProjectStore.setState({ head: "gone" }),
      () => ops.doUpdate("make it blue"),
      TEXTS.versionMissing,
    ],
    [
      "a retry without a head",
      () => {},
      () => ops.regenerate(),
      TEXTS.regenerateNoHead,
      "Regenerate called with no head",
    ],
    ["a retry of imported code", importThenBreak(() => {}), () => ops.regenerate(), TEXTS.importedCode],
    [
      "a retried edit whose parent is gone",
      () => {},
      () => ops.retryEdit({ ...baseEdit(), parentHash: "gone" }),
      TEXTS.retryParentMissing,
    ],
    [
      "a retried edit whose parent lost its option",
      () => {
        ops.importFromCode({ code: "<p>x</p>", stack: Stack.HTML_CSS });
        const c = head();
        useProjectStore.setState({ commits: { [c.hash]: { ...c, selectedVariantIndex: 3 } } });
        MockWebSocket.instances = [];
      },
      () => ops.retryEdit({ ...baseEdit(), parentHash: project().head }),
      TEXTS.retryOptionMissing,
    ],
  ])("%s shows its toast and opens no socket", (_, arrange, act, message, thrown) => {
    arrange();
    const before = { ...project().commits };
    if (thrown) expect(act).toThrow(thrown);
    else act();
    expect(vi.mocked(toast.error)).toHaveBeenCalledWith(message);
    expect(MockWebSocket.instances).toHaveLength(0);
    expect(project().commits).toEqual(before);
  });
});

function baseEdit(): Commit {
  return {
    hash: "edit-1",
    parentHash: null,
    type: "ai_edit",
    inputs: { text: "again", fullText: "again", images: [], videos: [] },
    variants: [],
    selectedVariantIndex: 0,
    isCommitted: false,
    dateCreated: Date.now(),
  };
}

describe("creates", () => {
  it("sends the screenshots, the instruction and the extraction choice", () => {
    ops.doCreate({ urls: [PNG, JPG], inputMode: "image", text: "like this", assetExtraction: false });
    const request = sent();
    expect(request).toMatchObject({
      generationType: "create",
      inputMode: "image",
      prompt: { text: "like this", images: [PNG, JPG], videos: [] },
      isAssetExtractionEnabled: false,
    });
    expect(request).not.toHaveProperty("variantHistory");
    const [first] = head().variants;
    expect(first.history).toEqual([
      { role: "user", text: "like this", imageAssetIds: expect.any(Array), videoAssetIds: [] },
    ]);
    expect(first.history[0].imageAssetIds).toHaveLength(2);
    expect(project().referenceImages).toEqual([PNG, JPG]);
  });

  it("sends only the first video and never extracts assets from it", () => {
    ops.doCreate({
      urls: ["data:video/webm;base64,AAA", "data:video/webm;base64,BBB"],
      inputMode: "video",
      assetExtraction: true,
    });
    expect(sent()).toMatchObject({
      inputMode: "video",
      prompt: { text: "", images: [], videos: ["data:video/webm;base64,AAA"] },
      isAssetExtractionEnabled: false,
    });
    expect(head().variants[0].history[0].videoAssetIds).toHaveLength(1);
  });

  it("starts nothing for an empty list but still resets the project", () => {
    ops.importFromCode({ code: "<p>old</p>", stack: Stack.HTML_CSS });
    ops.doCreate({ urls: [], inputMode: "image" });
    expect(MockWebSocket.instances).toHaveLength(0);
    expect(project().commits).toEqual({});
    expect(app().appState).toBe("INITIAL");
  });

  it("creates from a description without an extraction field", () => {
    ops.doCreateFromText({ text: "a pricing page" });
    const request = sent();
    expect(request).toMatchObject({
      inputMode: "text",
      prompt: { text: "a pricing page", images: [], videos: [] },
    });
    expect(request).not.toHaveProperty("isAssetExtractionEnabled");
    expect(project().initialPrompt).toBe("a pricing page");
  });
});

describe("edits", () => {
  const picked = (html: string): SelectedElement => ({
    html,
    tagName: "button",
    path: ["body", "main", "button.cta"],
    sameMarkupCount: 1,
    sameMarkupPosition: 1,
    documentId: "doc-1",
  });

  it("continues imported code: an empty history first, then three entries", () => {
    ops.importFromCode({ code: "<main>imported</main>", stack: Stack.REACT_TAILWIND });
    expect(settings.generatedCodeConfig).toBe(Stack.REACT_TAILWIND);
    expect(app().appState).toBe("CODE_READY");
    expect(MockWebSocket.instances).toHaveLength(0);

    ops.doUpdate("make it blue");
    const first = sent();
    expect(first).toMatchObject({
      generationType: "update",
      history: [],
      optionCodes: ["<main>imported</main>"],
      fileState: { path: "index.html", content: "<main>imported</main>" },
      prompt: { text: "make it blue", fullText: "make it blue", images: [], videos: [] },
    });
    finish("<main>blue</main>");

    useAppStore.setState({ updateImages: [PNG] });
    ops.doUpdate("now add a footer");
    const second = sent();
    expect(second.history).toEqual([
      { role: "user", text: "make it blue", images: [], videos: [] },
      { role: "assistant", text: "<main>blue</main>", images: [], videos: [] },
      { role: "user", text: "now add a footer", images: [PNG], videos: [] },
    ]);
    expect(second.prompt.images).toEqual([PNG]);
    expect(second.optionCodes).toEqual(["<main>blue</main>", ""]);
  });

  it.each([
    ["attached", true, true],
    ["detached", false, false],
  ])(
    "an element edit (%s) sends the block, the full markup, and clears the pick",
    (_, isAttached, withLocation) => {
      attached = isAttached;
      ops.importFromCode({ code: "<button>x</button>", stack: Stack.HTML_TAILWIND });
      const markup = "<button>" + "x".repeat(SELECTED_HTML_MAX_CHARS) + "</button>";
      useAppStore.setState({ inSelectAndEditMode: true, selectedElement: picked(markup) });

      ops.doUpdate("make it red");
      const { prompt } = sent();
      expect(prompt.text).toBe("make it red");
      expect(prompt.selectedElementHtml).toBe(markup);
      expect(prompt.fullText).toContain(
        `${markup.slice(0, SELECTED_HTML_MAX_CHARS)}\n${TRUNCATION_MARK}\n\`\`\``,
      );
      expect(prompt.fullText.includes("Element location: body > main > button.cta")).toBe(withLocation);
      expect(app().selectedElement).toBeNull();
      expect(head().inputs?.selectedElementHtml).toBe(markup);
    },
  );
});

describe("retries", () => {
  it("replays an edit beside the retried version, with the same full text", () => {
    ops.importFromCode({ code: "<p>x</p>", stack: Stack.HTML_TAILWIND });
    const base = project().head!;
    useAppStore.setState({ updateImages: [PNG] });
    ops.doUpdate("make it blue");
    const firstRequest = sent();
    MockWebSocket.latest().end(1000);
    const retried = project().head!;

    ops.regenerate();
    const again = sent();
    expect(again.prompt).toEqual(firstRequest.prompt);
    expect(again.history).toEqual(firstRequest.history);
    expect(head().parentHash).toBe(base);
    expect(project().commits[retried]).toBeDefined();
    expect(project().commits[retried].isCommitted).toBe(true);
  });

  it("replays a create's own instruction and extraction choice", () => {
    ops.doCreate({ urls: [PNG], inputMode: "image", text: "like this", assetExtraction: false });
    sent();
    finish("<p>v1</p>");

    // The choice lives in the version's inputs, never in the prompt that is sent.
    expect(head().inputs?.isAssetExtractionEnabled).toBe(false);
    ops.regenerate();
    expect(confirm).not.toHaveBeenCalled();
    const again = sent();
    expect(again).toMatchObject({
      prompt: { text: "like this", images: [PNG] },
      isAssetExtractionEnabled: false,
    });
    expect(again.prompt).not.toHaveProperty("isAssetExtractionEnabled");
  });

  it("asks before a create's retry drops later versions, and keeps them when declined", () => {
    ops.doCreateFromText({ text: "a pricing page" });
    sent();
    finish("<p>v1</p>");
    const create = project().head!;
    ops.doUpdate("make it blue");
    finish("<p>v2</p>");
    useProjectStore.getState().setHead(create);
    const socketsBefore = MockWebSocket.instances.length;

    confirm.mockReturnValue(false);
    ops.regenerate();
    expect(confirm).toHaveBeenCalledWith(discardLaterVersionsQuestion(1));
    expect(MockWebSocket.instances).toHaveLength(socketsBefore);
    expect(Object.keys(project().commits)).toHaveLength(2);

    confirm.mockReturnValue(true);
    ops.regenerate();
    expect(sent()).toMatchObject({
      generationType: "create",
      inputMode: "text",
      prompt: { text: "a pricing page" },
    });
    expect(Object.keys(project().commits)).toHaveLength(1);
  });
});
