import { CodeGenerationModel as M } from "./vocabulary";

/** The names under which the variant strip shows each model; an id missing here is shown as it is. */
export const MODEL_DISPLAY_NAMES: Readonly<Record<M, string>> = {
  [M.CLAUDE_OPUS_5_LOW]: "Claude Opus 5 (low)",
  [M.CLAUDE_OPUS_5_MEDIUM]: "Claude Opus 5 (medium)",
  [M.CLAUDE_OPUS_5_HIGH]: "Claude Opus 5 (high)",
  [M.CLAUDE_OPUS_5_XHIGH]: "Claude Opus 5 (xhigh)",
  [M.CLAUDE_OPUS_5_MAX]: "Claude Opus 5 (max)",
  [M.CLAUDE_OPUS_4_8_LOW]: "Claude Opus 4.8 (low)",
  [M.CLAUDE_OPUS_4_8_MEDIUM]: "Claude Opus 4.8 (medium)",
  [M.CLAUDE_OPUS_4_8_HIGH]: "Claude Opus 4.8 (high)",
  [M.CLAUDE_OPUS_4_8_XHIGH]: "Claude Opus 4.8 (xhigh)",
  [M.CLAUDE_OPUS_4_8_MAX]: "Claude Opus 4.8 (max)",
  [M.CLAUDE_FABLE_5_MAX]: "Claude Fable 5 (max)",
  [M.CLAUDE_SONNET_4_6]: "Claude Sonnet 4.6",
  [M.GPT_5_5_NONE]: "GPT 5.5 (none)",
  [M.GPT_5_5_LOW]: "GPT 5.5 (low)",
  [M.GPT_5_5_MEDIUM]: "GPT 5.5 (medium)",
  [M.GPT_5_5_HIGH]: "GPT 5.5 (high)",
  [M.GPT_5_6_SOL_NONE]: "GPT 5.6 Sol (none)",
  [M.GPT_5_6_SOL_LOW]: "GPT 5.6 Sol (low)",
  [M.GPT_5_6_SOL_MEDIUM]: "GPT 5.6 Sol (medium)",
  [M.GPT_5_6_SOL_HIGH]: "GPT 5.6 Sol (high)",
  [M.GPT_5_6_SOL_XHIGH]: "GPT 5.6 Sol (xhigh)",
  [M.GPT_5_6_SOL_MAX]: "GPT 5.6 Sol (max)",
  [M.GPT_5_6_TERRA_LOW]: "GPT 5.6 Terra (low)",
  [M.GPT_5_5_XHIGH]: "GPT 5.5 (xhigh)",
  [M.GPT_5_4_MINI_LOW]: "GPT 5.4 Mini (low)",
  [M.GEMINI_3_FLASH_PREVIEW_HIGH]: "Gemini 3 Flash (high)",
  [M.GEMINI_3_FLASH_PREVIEW_MINIMAL]: "Gemini 3 Flash (minimal)",
  [M.GEMINI_3_1_PRO_PREVIEW_HIGH]: "Gemini 3.1 Pro (high)",
  [M.GEMINI_3_1_PRO_PREVIEW_MEDIUM]: "Gemini 3.1 Pro (medium)",
  [M.GEMINI_3_1_PRO_PREVIEW_LOW]: "Gemini 3.1 Pro (low)",
  [M.GEMINI_3_5_FLASH_HIGH]: "Gemini 3.5 Flash (high)",
  [M.GEMINI_3_5_FLASH_MEDIUM]: "Gemini 3.5 Flash (medium)",
  [M.GEMINI_3_5_FLASH_LOW]: "Gemini 3.5 Flash (low)",
  [M.GEMINI_3_5_FLASH_MINIMAL]: "Gemini 3.5 Flash (minimal)",
  [M.GEMINI_3_6_FLASH_HIGH]: "Gemini 3.6 Flash (high)",
  [M.GEMINI_3_6_FLASH_MEDIUM]: "Gemini 3.6 Flash (medium)",
  [M.GEMINI_3_6_FLASH_LOW]: "Gemini 3.6 Flash (low)",
  [M.GEMINI_3_6_FLASH_MINIMAL]: "Gemini 3.6 Flash (minimal)",
  [M.DEEPSEEK_V4_FLASH_VISION]: "DeepSeek V4 Flash Vision",
};

export function modelDisplayName(id: string): string {
  return (MODEL_DISPLAY_NAMES as Readonly<Record<string, string>>)[id] ?? id;
}

export type SpeedBadgeTone = "fast" | "max";

export interface SpeedBadge {
  text: "Fast" | "Max";
  tone: SpeedBadgeTone;
}

const FAST: SpeedBadge = { text: "Fast", tone: "fast" };
const MAX: SpeedBadge = { text: "Max", tone: "max" };

export const MODEL_SPEED_BADGES: Readonly<Partial<Record<M, SpeedBadge>>> = {
  [M.GPT_5_5_HIGH]: MAX,
  [M.GPT_5_6_SOL_MAX]: MAX,
  [M.GEMINI_3_FLASH_PREVIEW_MINIMAL]: FAST,
  [M.GEMINI_3_1_PRO_PREVIEW_HIGH]: MAX,
};

/** The models for which the variant strip warns that an answer takes long. */
export const SLOW_MODELS: ReadonlySet<string> = new Set<string>([
  M.GPT_5_6_SOL_MAX,
  M.GEMINI_3_1_PRO_PREVIEW_HIGH,
  M.GEMINI_3_1_PRO_PREVIEW_MEDIUM,
]);

export interface SpeedBadgeContext {
  generationType?: string;
  inputMode?: string;
}

/** Badges are shown only for creates and for video projects, where the model's pace matters most. */
export function speedBadgeFor(
  modelId: string | null | undefined,
  context: SpeedBadgeContext,
): SpeedBadge | null {
  if (!modelId) return null;
  if (context.generationType !== "create" && context.inputMode !== "video") return null;
  return (MODEL_SPEED_BADGES as Readonly<Record<string, SpeedBadge | undefined>>)[modelId] ?? null;
}
