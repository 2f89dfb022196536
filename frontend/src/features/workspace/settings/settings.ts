import { registerProtected } from "@/shared/storage/protectedStorage";
import { isPlainObject } from "@/shared/lib/guards";
import { CodeGenerationModel, EditorTheme, Stack } from "./vocabulary";

/** The generator's settings as stored under "setting"; a stored object may lack any field. */
export type Settings = {
  openAiApiKey: string | null;
  openAiBaseURL: string | null;
  replicateApiKey: string | null;
  anthropicApiKey: string | null;
  geminiApiKey: string | null;
  screenshotOneApiKey: string | null;
  isImageGenerationEnabled: boolean;
  editorTheme: EditorTheme | string;
  generatedCodeConfig: Stack | string;
  codeGenerationModel: CodeGenerationModel | string;
  selectedDesignSystemId: string | null;
  numVariants: number;
  isTermOfServiceAccepted: boolean;
};

/**
 * What a holder actually has: the stored object is taken whole, so known fields may be missing
 * and unknown ones are carried along into every request.
 */
export type StoredSettings = Partial<Settings> & Record<string, unknown>;

export const SETTINGS_KEY = "setting";

/** The API keys: stored sealed, everything else in "setting" plain. */
export const SECRET_SETTING_FIELDS = [
  "openAiApiKey",
  "anthropicApiKey",
  "geminiApiKey",
  "replicateApiKey",
  "screenshotOneApiKey",
] as const satisfies ReadonlyArray<keyof Settings>;

registerProtected(SETTINGS_KEY, SECRET_SETTING_FIELDS);

export function isSecretSettingField(field: string): boolean {
  return (SECRET_SETTING_FIELDS as readonly string[]).includes(field);
}

export const DEFAULT_SETTINGS: Settings = {
  openAiApiKey: null,
  openAiBaseURL: null,
  replicateApiKey: null,
  anthropicApiKey: null,
  geminiApiKey: null,
  screenshotOneApiKey: null,
  isImageGenerationEnabled: true,
  editorTheme: EditorTheme.COBALT,
  generatedCodeConfig: Stack.HTML_TAILWIND,
  codeGenerationModel: CodeGenerationModel.GEMINI_3_FLASH_PREVIEW_MINIMAL,
  selectedDesignSystemId: null,
  numVariants: 2,
  isTermOfServiceAccepted: false,
};

export function isSettingsObject(value: unknown): value is StoredSettings {
  return isPlainObject(value);
}
