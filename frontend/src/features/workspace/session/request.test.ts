import { beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_SETTINGS, type StoredSettings } from "../settings/settings";
import type { DesignSystem } from "../settings/vocabulary";
import { userMessage } from "../stores/projectHelpers";
import { startGeneration } from "./generation";
import type { GenerationInput } from "./request";
import { MockWebSocket } from "../testing/MockWebSocket";
import { resetWorkspaceForTests } from "../testing/resetWorkspace";

vi.mock("react-hot-toast", () => import("@/test/toastMock"));

const catalogue: DesignSystem[] = [
  { id: "ds-1", name: "Brand", content: "Use teal and Inter." },
  { id: "ds-2", name: "Blank", content: "" },
];

const create: GenerationInput = {
  generationType: "create",
  inputMode: "image",
  prompt: { text: "", images: ["data:image/png;base64,AAAA"], videos: [] },
  isAssetExtractionEnabled: true,
  variantHistory: [userMessage("", ["asset-1"])],
};

/** The JSON the socket sends for one session. */
function sentRequest(input: GenerationInput, settings: StoredSettings, designSystems = catalogue) {
  startGeneration(input, { settings, designSystems });
  const ws = MockWebSocket.latest();
  ws.open();
  return ws.request();
}

beforeEach(() => {
  resetWorkspaceForTests();
  vi.spyOn(console, "log").mockImplementation(() => {});
});

describe("the generation request", () => {
  it("carries every stored field as it is, unknown ones and the plain API keys included", () => {
    const stored: StoredSettings = {
      ...DEFAULT_SETTINGS,
      openAiApiKey: "sk-open",
      anthropicApiKey: "sk-ant",
      geminiApiKey: "",
      replicateApiKey: "r8",
      screenshotOneApiKey: "shot",
      futureFlag: { nested: true },
    };
    delete stored.isImageGenerationEnabled;
    const request = sentRequest(create, stored);

    expect(request).toEqual({
      ...stored,
      generationType: "create",
      inputMode: "image",
      prompt: create.prompt,
      isAssetExtractionEnabled: true,
      designSystem: null,
    });
    expect(request).not.toHaveProperty("variantHistory");
    expect(request).not.toHaveProperty("isImageGenerationEnabled");
  });

  it("lets the parameters replace a stored field of the same name", () => {
    const request = sentRequest(create, { ...DEFAULT_SETTINGS, inputMode: "video", prompt: "stale" });
    expect(request.inputMode).toBe("image");
    expect(request.prompt).toEqual(create.prompt);
  });

  it.each([
    ["ds-1", "Use teal and Inter."],
    ["ds-2", ""],
    ["ds-gone", null],
    [null, null],
  ])("sends the content of design system %s as %j", (selectedDesignSystemId, designSystem) => {
    const request = sentRequest(create, { ...DEFAULT_SETTINGS, selectedDesignSystemId });
    expect(request.designSystem).toBe(designSystem);
  });

  it("sends null while the catalogue is empty (loading or failed)", () => {
    expect(
      sentRequest(create, { ...DEFAULT_SETTINGS, selectedDesignSystemId: "ds-1" }, []).designSystem,
    ).toBeNull();
  });

  it("carries an edit's history, option codes and file state", () => {
    const edit: GenerationInput = {
      generationType: "update",
      inputMode: "image",
      prompt: { text: "bigger title", fullText: "bigger title", images: [], videos: [] },
      history: [
        { role: "user", text: "", images: ["data:image/png;base64,AAAA"], videos: [] },
        { role: "assistant", text: "<h1>Hi</h1>", images: [], videos: [] },
        { role: "user", text: "bigger title", images: [], videos: [] },
      ],
      optionCodes: ["<h1>Hi</h1>", ""],
      fileState: { path: "index.html", content: "<h1>Hi</h1>" },
      variantHistory: [userMessage("bigger title")],
    };
    const request = sentRequest(edit, DEFAULT_SETTINGS);
    expect(request).toMatchObject({
      generationType: "update",
      history: edit.generationType === "update" ? edit.history : [],
      optionCodes: ["<h1>Hi</h1>", ""],
      fileState: { path: "index.html", content: "<h1>Hi</h1>" },
      prompt: edit.prompt,
    });
    expect(request).not.toHaveProperty("variantHistory");
  });
});
