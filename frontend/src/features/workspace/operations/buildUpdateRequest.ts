import type { GenerationInput } from "../session/request";
import { copyHistory, toWireHistory, userMessage } from "../stores/projectHelpers";
import type { Commit, InputMode, Prompt } from "../types";

export const SELECTED_OPTION_MISSING = "The selected option from the previous version was not found";

/** The parameters of an edit of `parent`'s selected option, continuing that option's conversation. */
export function buildUpdateRequest(
  inputMode: InputMode,
  prompt: Prompt,
  parent: Commit,
  imageAssetIds: readonly string[],
): GenerationInput {
  const option = parent.variants[parent.selectedVariantIndex];
  if (!option) throw new Error(SELECTED_OPTION_MISSING);

  const sentText = prompt.fullText ?? prompt.text;
  const variantHistory = [...copyHistory(option.history), userMessage(sentText, [...imageAssetIds])];
  // Imported code has no conversation yet: the backend gets the code alone, through the file state.
  const isImportedCode = option.history.length === 0 && option.code.trim() !== "";

  return {
    generationType: "update",
    inputMode,
    prompt: { ...prompt, videos: prompt.videos ?? [] },
    history: isImportedCode ? [] : toWireHistory(variantHistory),
    optionCodes: parent.variants.map((v) => v.code ?? ""),
    ...(option.code ? { fileState: { path: "index.html", content: option.code } } : {}),
    variantHistory,
  };
}
