import toast from "react-hot-toast";
import type { StoredSettings } from "../settings/settings";
import type { PersistedSetter } from "../settings/usePersistedState";
import type { Stack } from "../settings/vocabulary";
import { resetProject, startGeneration } from "../session/generation";
import type { GenerationContext } from "../session/request";
import { useAppStore } from "../stores/appStore";
import { createCommit, registerPromptAssets, userMessage } from "../stores/projectHelpers";
import { useProjectStore } from "../stores/projectStore";
import type { Commit, SelectedElement } from "../types";
import { buildUpdateRequest } from "./buildUpdateRequest";
import { buildElementEditPrompt, describeElementLocation } from "./elementPrompt";

export interface WorkspaceOperationDeps {
  /** The page's settings copy and design-system catalogue, as they are when a generation starts. */
  getContext: () => GenerationContext;
  setSettings: PersistedSetter<StoredSettings>;
  /** Whether the preview frame still shows the document the element was picked in. */
  isSelectionAttached: (element: SelectedElement) => boolean;
  /** Asks the user; the browser's confirmation dialog unless a test gives another. */
  confirm?: (message: string) => boolean;
}

/** A create from screenshots or one video. */
export interface CreateOptions {
  urls: readonly string[];
  inputMode: "image" | "video";
  /** The instruction; empty by default. */
  text?: string;
  /** Whether the backend extracts the screenshots' own pictures; on by default, never for a video. */
  assetExtraction?: boolean;
}

export interface CreateFromTextOptions {
  /** The description as typed. */
  text: string;
}

export interface ImportOptions {
  code: string;
  stack: Stack;
}

export interface WorkspaceOperations {
  doCreate: (options: CreateOptions) => void;
  doCreateFromText: (options: CreateFromTextOptions) => void;
  doUpdate: (instruction: string) => void;
  regenerate: () => void;
  retryEdit: (version: Commit) => void;
  importFromCode: (options: ImportOptions) => void;
}

export const TEXTS = {
  emptyInstruction: "Please include some instructions for AI on what to update.",
  updateNoHead: "No current version set. Contact support or open a Github issue.",
  versionMissing: "The selected version could not be found.",
  regenerateNoHead: "No current version set. Please contact support via chat or Github.",
  importedCode: "Imported code cannot be regenerated.",
  retryParentMissing: "The previous version needed to retry this edit was not found.",
  retryOptionMissing: "The selected option from the previous version was not found.",
} as const;

export function discardLaterVersionsQuestion(count: number): string {
  return `重试将从头重新生成，之后的 ${count} 个版本会被丢弃。确定继续吗？`;
}

const project = () => useProjectStore.getState();
const app = () => useAppStore.getState();

export function createWorkspaceOperations(deps: WorkspaceOperationDeps): WorkspaceOperations {
  const confirm = deps.confirm ?? ((message: string) => window.confirm(message));

  function doCreate({ urls, inputMode, text = "", assetExtraction = true }: CreateOptions) {
    resetProject();
    project().setReferenceImages([...urls]);
    project().setInputMode(inputMode);
    if (urls.length === 0) return;

    const isImage = inputMode === "image";
    const input = isImage ? [...urls] : urls.slice(0, 1);
    const ids = registerPromptAssets(isImage ? "image" : "video", input);
    startGeneration(
      {
        generationType: "create",
        inputMode,
        prompt: { text, images: isImage ? input : [], videos: isImage ? [] : input },
        isAssetExtractionEnabled: isImage ? assetExtraction : false,
        variantHistory: [isImage ? userMessage(text, ids) : userMessage(text, [], ids)],
      },
      deps.getContext(),
    );
  }

  function doCreateFromText({ text }: CreateFromTextOptions) {
    resetProject();
    project().setInputMode("text");
    project().setInitialPrompt(text);
    startGeneration(
      {
        generationType: "create",
        inputMode: "text",
        prompt: { text, images: [], videos: [] },
        variantHistory: [userMessage(text)],
      },
      deps.getContext(),
    );
  }

  function doUpdate(instruction: string) {
    if (instruction.trim() === "") {
      toast.error(TEXTS.emptyInstruction);
      return;
    }
    const { head, commits, inputMode } = project();
    if (!head) {
      toast.error(TEXTS.updateNoHead);
      throw new Error("Update called with no head");
    }
    const parent = commits[head];
    if (!parent) {
      toast.error(TEXTS.versionMissing);
      return;
    }

    const { selectedElement, updateImages } = app();
    let fullText = instruction;
    let selectedElementHtml: string | undefined;
    if (selectedElement) {
      selectedElementHtml = selectedElement.html;
      const location = deps.isSelectionAttached(selectedElement)
        ? describeElementLocation(selectedElement)
        : null;
      fullText = buildElementEditPrompt(instruction, selectedElementHtml, location);
    }

    const imageIds = registerPromptAssets("image", updateImages);
    const input = buildUpdateRequest(
      inputMode,
      {
        text: instruction,
        fullText,
        images: [...updateImages],
        videos: [],
        ...(selectedElementHtml !== undefined ? { selectedElementHtml } : {}),
      },
      parent,
      imageIds,
    );
    if (selectedElement) app().setSelectedElement(null);
    startGeneration(input, deps.getContext(), parent.hash);
  }

  function retryEdit(version: Commit) {
    const { commits, inputMode } = project();
    const parent = version.parentHash ? commits[version.parentHash] : undefined;
    if (!parent) {
      toast.error(TEXTS.retryParentMissing);
      return;
    }
    if (!parent.variants[parent.selectedVariantIndex]) {
      toast.error(TEXTS.retryOptionMissing);
      return;
    }
    // An edit's inputs are its prompt; a create's extraction choice never travels with an edit.
    const { isAssetExtractionEnabled: _create, ...prompt } = version.inputs ?? {
      text: "",
      images: [],
      videos: [],
    };
    const imageIds = registerPromptAssets("image", prompt.images ?? []);
    startGeneration(buildUpdateRequest(inputMode, prompt, parent, imageIds), deps.getContext(), parent.hash);
  }

  function regenerate() {
    const { head, commits, inputMode, referenceImages, initialPrompt } = project();
    if (!head) {
      toast.error(TEXTS.regenerateNoHead);
      throw new Error("Regenerate called with no head");
    }
    const version = commits[head];
    if (!version) {
      toast.error(TEXTS.versionMissing);
      return;
    }
    if (version.type === "ai_edit") {
      retryEdit(version);
      return;
    }
    if (version.type === "code_create") {
      toast.error(TEXTS.importedCode);
      return;
    }

    // Starting over drops every version: ask first when there are others than this one.
    const others = Object.keys(commits).length - 1;
    if (others > 0 && !confirm(discardLaterVersionsQuestion(others))) return;

    // "重试" replays the version's own instruction and extraction choice.
    const text = version.inputs?.text ?? "";
    if (inputMode === "text") {
      doCreateFromText({ text: version.inputs ? text : initialPrompt });
    } else {
      doCreate({
        urls: referenceImages,
        inputMode,
        text,
        assetExtraction: version.inputs?.isAssetExtractionEnabled ?? true,
      });
    }
  }

  function importFromCode({ code, stack }: ImportOptions) {
    resetProject();
    deps.setSettings((old) => ({ ...old, generatedCodeConfig: stack }));
    const commit = createCommit({
      type: "code_create",
      parentHash: null,
      inputs: null,
      variants: [{ code, history: [], status: "complete" }],
    });
    project().addCommit(commit);
    project().setHead(commit.hash);
    app().setAppState("CODE_READY");
  }

  return { doCreate, doCreateFromText, doUpdate, regenerate, retryEdit, importFromCode };
}
