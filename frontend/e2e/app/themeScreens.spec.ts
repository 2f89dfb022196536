import type { Page } from "@playwright/test";
import { paths } from "../../src/shared/paths";
import { expect, settled, test, TEST_SETTINGS } from "../fixtures";
import { readScreen } from "./contrast";

/** What a link inside the interface does: the router's navigation, without a reload. */
async function navigateInApp(page: Page, path: string) {
  await page.evaluate((to) => {
    history.pushState({}, "", to);
    dispatchEvent(new PopStateEvent("popstate"));
  }, path);
  await expect(page).toHaveURL(new RegExp(`${path}$`));
}

for (const theme of ["light", "dark"] as const) {
  test(`${theme} theme: the generator and then the settings page are ${theme} and every text is readable`, async ({
    page,
    storage,
  }) => {
    // Stored as the page stores it: JSON text.
    await storage.seed({ setting: TEST_SETTINGS, "app-theme": JSON.stringify(theme) });
    // The opposite preference, so a page that follows the system instead of the choice shows.
    await page.emulateMedia({ colorScheme: theme === "dark" ? "light" : "dark" });
    await page.goto(paths.generator);
    await expect(page.getByTestId("generator-page")).toBeVisible();
    await settled(page);
    const isDark = (background: number) => background < 0.1;

    const generator = await readScreen(page);
    expect(isDark(generator.background), `generator background ${generator.background}`).toBe(
      theme === "dark",
    );
    expect(generator.faint).toEqual([]);

    // The settings page applies no theme of its own: it shows the one the generator left.
    await navigateInApp(page, paths.settings);
    await expect(page.getByRole("heading", { name: "设置" })).toBeVisible();
    await settled(page);
    const settings = await readScreen(page);
    expect(isDark(settings.background), `settings background ${settings.background}`).toBe(theme === "dark");
    expect(settings.faint).toEqual([]);
  });
}
