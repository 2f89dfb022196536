import { expect, type Locator, type Page } from "@playwright/test";

/** The five secret fields of the settings panel, each with a key of its own length. */
export const KEYS = {
  openAiApiKey: { id: "openai-api-key", value: "sk-e2e-open-1" },
  anthropicApiKey: { id: "anthropic-api-key", value: "sk-ant-e2e-22" },
  geminiApiKey: { id: "gemini-api-key", value: "gm-e2e-333" },
  replicateApiKey: { id: "replicate-api-key", value: "r8-e2e-4444-x" },
  screenshotOneApiKey: { id: "screenshot-one-api-key", value: "so-e2e-5" },
} as const;

export type KeyField = keyof typeof KEYS;
export const KEY_FIELDS = Object.keys(KEYS) as KeyField[];

/** The settings panel (on the settings page or inline in the generator) and what it stores. */
export class SettingsPanelRegion {
  constructor(private readonly page: Page) {}

  open(): Promise<unknown> {
    return this.page.goto("/settings");
  }

  field(id: string): Locator {
    return this.page.locator(`#${id}`);
  }

  select(name: string): Locator {
    return this.page.getByRole("combobox", { name });
  }

  /** The "setting" object as it is stored now. */
  stored(): Promise<Record<string, unknown>> {
    return this.page.evaluate(
      () => JSON.parse(localStorage.getItem("setting") ?? "{}") as Record<string, unknown>,
    );
  }

  /** Types every key and waits until all of them are stored sealed. */
  async enterKeys(): Promise<void> {
    for (const { id, value } of Object.values(KEYS)) await this.field(id).fill(value);
    await expect
      .poll(async () => {
        const stored = await this.stored();
        return KEY_FIELDS.every(
          (f) => typeof stored[f] === "string" && (stored[f] as string).startsWith("enc:v1:"),
        );
      })
      .toBe(true);
  }

  /** Forgets the protection key, as clearing the site's IndexedDB would. */
  dropProtectionKey(): Promise<void> {
    return this.page.evaluate(
      () =>
        new Promise<void>((resolve) => {
          const request = indexedDB.deleteDatabase("orvane-keys");
          request.onsuccess = request.onerror = request.onblocked = () => resolve();
        }),
    );
  }
}
