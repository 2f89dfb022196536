import type { StoredSettings } from "../settings/settings";
import type { DesignSystem } from "../settings/vocabulary";
import type { HistoryMessage, InputMode, Prompt, WireHistoryMessage } from "../types";

export interface FileState {
  path: string;
  content: string;
}

export interface CreateParameters {
  generationType: "create";
  inputMode: InputMode;
  prompt: Prompt;
  /** "image": the user's choice; "video": false; absent for "text". */
  isAssetExtractionEnabled?: boolean;
}

export interface UpdateParameters {
  generationType: "update";
  inputMode: InputMode;
  prompt: Prompt;
  history: WireHistoryMessage[];
  optionCodes: string[];
  fileState?: FileState;
}

export type GenerationParameters = CreateParameters | UpdateParameters;

/** What a session is started with: the parameters and the history the new options start from. */
export type GenerationInput = GenerationParameters & { variantHistory: HistoryMessage[] };

/** The one JSON object sent when the socket opens. */
export type GenerationRequest = StoredSettings & GenerationParameters & { designSystem: string | null };

/** What the page contributes to a request: its settings copy and its design-system catalogue. */
export interface GenerationContext {
  settings: StoredSettings;
  designSystems: readonly DesignSystem[];
}

/** The selected design system's content ("" stays ""), or null when it is not in the catalogue. */
export function designSystemContent(
  designSystems: readonly DesignSystem[],
  selectedId: string | null | undefined,
): string | null {
  if (selectedId === null || selectedId === undefined) return null;
  return designSystems.find((d) => d.id === selectedId)?.content ?? null;
}

/**
 * Three layers, later ones replacing fields of the same name: every stored settings field as it is
 * (unknown ones and the API keys included), the parameters without `variantHistory`, then
 * `designSystem`.
 */
export function buildGenerationRequest(
  input: GenerationInput,
  context: GenerationContext,
): GenerationRequest {
  const { variantHistory: _kept, ...parameters } = input;
  return {
    ...context.settings,
    ...parameters,
    designSystem: designSystemContent(context.designSystems, context.settings.selectedDesignSystemId),
  };
}

/** Options of a new create: the stored count when it is a usable whole number, else two. */
export function createVariantCount(settings: StoredSettings): number {
  const n = settings.numVariants;
  return typeof n === "number" && Number.isInteger(n) && n >= 1 ? n : 2;
}

/** Every edit starts with two options, whatever the settings say. */
export const EDIT_VARIANT_COUNT = 2;
