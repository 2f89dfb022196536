import type { Page } from "@playwright/test";
import { paths } from "../../src/shared/paths";
import { scaled } from "../fixtures/timeScale";
import { expect, settled, test } from "../fixtures";

/** What the page shows, as text; the toast area holds none while no toast is up. */
const shownText = (page: Page) =>
  page.evaluate(() => document.getElementById("root")?.innerText.trim() ?? "");

/** The page's links that stay inside the interface, as path and query. */
const inAppLinks = (page: Page) =>
  page.evaluate(() =>
    [...document.querySelectorAll<HTMLAnchorElement>("a[href]")]
      .map((a) => new URL(a.href, location.href))
      .filter((url) => url.origin === location.origin)
      .map((url) => url.pathname + url.search),
  );

test("an unknown route shows nothing but the toast area", async ({ page }) => {
  await page.goto("/no/such/page");
  // Mounted: the toast area is there.
  await expect(page.locator("#root > *").first()).toBeAttached();
  await settled(page);
  expect(await shownText(page)).toBe("");
  expect(await page.locator("#root a, #root button, #root img").count()).toBe(0);
});

test("every route, every link inside the interface and every tool of the default configuration shows a page", async ({
  page,
  platform,
}) => {
  const answer = await fetch(`${platform.url}/api/platform/config`);
  const { config } = (await answer.json()) as { config: { tools: Array<{ id: string; path: string }> } };
  const toolPaths = config.tools.map((tool) => tool.path);
  expect(toolPaths.length).toBeGreaterThan(0);

  // Without stored settings, so the generator's first-use dialog and its links are there too.
  const todo = [...Object.values(paths), ...toolPaths];
  const seen = new Set<string>();
  const empty: string[] = [];
  for (let target = todo.shift(); target !== undefined; target = todo.shift()) {
    if (seen.has(target)) continue;
    seen.add(target);
    await page.goto(target);
    await settled(page);
    await expect
      .poll(() => shownText(page), { message: `${target} shows nothing`, timeout: scaled(5_000) })
      .not.toBe("")
      .catch(() => empty.push(target));
    todo.push(...(await inAppLinks(page)));
  }
  expect(empty, `pages that show nothing (visited: ${[...seen].join(", ")})`).toEqual([]);
});
