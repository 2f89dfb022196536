import type { Page } from "@playwright/test";
import { afterFrames, expect, test, TEST_SETTINGS } from "../fixtures";

const darkClasses = (page: Page) =>
  page.evaluate(() => [document.documentElement, document.body].map((e) => e.classList.contains("dark")));

test("'system' follows the colour scheme live; a choice on the settings page shows on the generator", async ({
  page,
  storage,
}) => {
  await storage.seed({ setting: TEST_SETTINGS, "app-theme": "system" });
  await page.emulateMedia({ colorScheme: "dark" });
  await page.goto("/tools/pictoloom");
  await expect.poll(() => darkClasses(page)).toEqual([true, true]);

  await page.emulateMedia({ colorScheme: "light" });
  await expect.poll(() => darkClasses(page)).toEqual([false, false]);

  // The settings page applies nothing itself; the generator does when it opens.
  await page.goto("/settings");
  await page.getByRole("combobox", { name: "应用主题" }).click();
  await page.getByRole("option", { name: "深色" }).click();
  await expect(page.getByRole("combobox", { name: "应用主题" })).toHaveText(/深色/);
  expect(await page.evaluate(() => localStorage.getItem("app-theme"))).toBe('"dark"');
  expect(await darkClasses(page)).toEqual([false, false]);

  await page.goto("/tools/pictoloom");
  await expect.poll(() => darkClasses(page)).toEqual([true, true]);
  await page.emulateMedia({ colorScheme: "light" });
  await afterFrames(page);
  expect(await darkClasses(page)).toEqual([true, true]);
});
