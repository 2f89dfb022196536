import { expect, type Page } from "@playwright/test";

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

export function storedSetting(page: Page): Promise<Record<string, unknown>> {
  return page.evaluate(() => JSON.parse(localStorage.getItem("setting") ?? "{}") as Record<string, unknown>);
}

/** Types every key on the settings page and waits until all of them are stored sealed. */
export async function enterKeys(page: Page) {
  for (const { id, value } of Object.values(KEYS)) await page.locator(`#${id}`).fill(value);
  await expect
    .poll(async () => {
      const stored = await storedSetting(page);
      return KEY_FIELDS.every(
        (f) => typeof stored[f] === "string" && (stored[f] as string).startsWith("enc:v1:"),
      );
    })
    .toBe(true);
}

/** Starts a text generation from the generator page's start screen. */
export async function generateFromText(page: Page, text: string) {
  await page.goto("/tools/pictoloom");
  await page.getByRole("tab", { name: "文字描述" }).click();
  await page.getByLabel("界面描述").fill(text);
  await page.getByRole("button", { name: "生成", exact: true }).click();
}

/** Forgets the protection key, as clearing the site's IndexedDB would. */
export function dropProtectionKey(page: Page): Promise<void> {
  return page.evaluate(
    () =>
      new Promise<void>((resolve) => {
        const request = indexedDB.deleteDatabase("orvane-keys");
        request.onsuccess = request.onerror = request.onblocked = () => resolve();
      }),
  );
}
