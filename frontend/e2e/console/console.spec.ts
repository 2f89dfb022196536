import type { Page } from "@playwright/test";
import { expect, test, type PlatformControl, TINY_PNG } from "../fixtures";
import { scaled } from "../fixtures/timeScale";

const OPERATOR = "13800000000";

async function openConsole(page: Page) {
  await page.goto("/console.html");
  await expect(page).toHaveTitle("Orvane AI 运营台");
  await expect(page.getByRole("status")).toHaveText("已从云端加载最新配置");
}

const canvas = (page: Page) => page.getByTestId("canvas");
const panel = (page: Page) => page.getByRole("region", { name: "属性面板" });
const publishedConfig = async (platform: PlatformControl) =>
  (await platform.call<{ config: { tools: Array<Record<string, unknown>> } }>("GET", "/api/platform/config"))
    .config;

test("an operator renames a tool, gives it an uploaded picture, drags its card and publishes; users see it at their next start", async ({
  page,
  accountStrip,
  platform,
  browser,
  baseURL,
}) => {
  // The whole road: login, upload, drag, publish and a second browser context (thrice a case's
  // limit, within the cap).
  test.setTimeout(scaled(360_000));
  await openConsole(page);
  await accountStrip.logInWithSms(OPERATOR);

  const card = canvas(page).getByRole("article").filter({ hasText: "Orvane 图片转代码" });
  await card.getByRole("heading", { name: "Orvane 图片转代码" }).click();
  await expect(panel(page).getByRole("heading", { name: "工具名称" })).toBeVisible();
  await panel(page).getByLabel("工具名称").fill("维墨织码");
  await expect(canvas(page).getByRole("heading", { name: "维墨织码" })).toBeVisible();

  const renamed = canvas(page).getByRole("article").filter({ hasText: "维墨织码" }).first();
  await renamed.locator("[data-edit-region=tool-icon]").click();
  await expect(panel(page).getByRole("heading", { name: "工具图标" })).toBeVisible();
  await panel(page).getByRole("tab", { name: "上传图片" }).click();
  await panel(page)
    .getByTestId("icon-file")
    .setInputFiles({ name: "logo.png", mimeType: "image/png", buffer: TINY_PNG });
  await expect(page.getByRole("status")).toHaveText("图片上传成功");
  const uploaded = await panel(page).getByRole("img", { name: "已上传" }).getAttribute("src");
  expect(uploaded).toMatch(/^http:\/\/127\.0\.0\.1:7002\/api\/platform\/uploads\//);

  const handle = renamed.locator("xpath=./span[@data-resize-handle]");
  const box = (await handle.boundingBox())!;
  await page.mouse.move(box.x + 8, box.y + 8);
  await page.mouse.down();
  await page.mouse.move(box.x + 8, box.y + 48, { steps: 4 });
  await page.mouse.up();
  await expect(panel(page).getByText("260")).toBeVisible();

  await page.getByRole("button", { name: "保存并发布" }).click();
  await expect(page.getByRole("status")).toHaveText("已保存，用户端下次启动自动生效");
  const put = (await platform.log({ path: "/api/platform/config", method: "PUT" }))[0];
  expect(put.headers.authorization).toMatch(/^Bearer \S+/);
  const tool = (await publishedConfig(platform)).tools[0];
  expect(tool).toMatchObject({ name: "维墨织码", icon: { type: "image", value: uploaded }, cardHeight: 260 });

  const user = await (await browser.newContext({ baseURL })).newPage();
  await user.goto("/");
  const shown = user.getByRole("article").filter({ hasText: "维墨织码" });
  await expect(shown).toBeVisible();
  await expect(shown.locator("img")).toHaveAttribute("src", uploaded!);
  await expect
    .poll(() => shown.locator("img").evaluate((el: HTMLImageElement) => el.naturalWidth))
    .toBeGreaterThan(0);
  await expect(shown).toHaveCSS("min-height", "260px");
  await user.context().close();
});

test("a non-operator's publish is refused and the service keeps its configuration", async ({
  page,
  accountStrip,
  platform,
}) => {
  const before = await publishedConfig(platform);
  await openConsole(page);
  await accountStrip.logInWithSms("13912345678");
  await canvas(page).getByRole("heading", { level: 1 }).click();
  await panel(page).getByLabel("Banner 标题").fill("不该发布的标题");
  await page.getByRole("button", { name: "保存并发布" }).click();
  await expect(page.getByRole("status")).toHaveText("保存失败：云端错误");
  await expect(canvas(page).getByRole("heading", { level: 1 })).toHaveText("不该发布的标题");
  expect(await publishedConfig(platform)).toEqual(before);

  // Logged out there is no token at all: the same refusal.
  await page.getByRole("button", { name: "账户 5678" }).click();
  await page.getByRole("menuitem", { name: "退出登录" }).click();
  await page.getByRole("button", { name: "保存并发布" }).click();
  await expect(page.getByRole("status")).toHaveText("保存失败：云端错误");
  expect(await publishedConfig(platform)).toEqual(before);
});

test("uploads over 2 MB and files that are no picture are refused with the service's text", async ({
  page,
  accountStrip,
}) => {
  await openConsole(page);
  await accountStrip.logInWithSms(OPERATOR);
  await canvas(page).locator("[data-edit-region=tool-icon]").first().click();
  await panel(page).getByRole("tab", { name: "上传图片" }).click();
  const picker = panel(page).getByTestId("icon-file");

  const big = Buffer.concat([TINY_PNG, Buffer.alloc(3 * 1024 * 1024)]);
  await picker.setInputFiles({ name: "big.png", mimeType: "image/png", buffer: big });
  await expect(page.getByRole("status")).toHaveText("图片不能超过 2MB");

  await picker.setInputFiles({
    name: "notes.png",
    mimeType: "image/png",
    buffer: Buffer.from("just some text\n"),
  });
  await expect(page.getByRole("status")).toHaveText("仅支持 PNG、JPEG、GIF、WebP、SVG 或 ICO 图片");
  await expect(panel(page).getByText("内置图标：image")).toBeVisible();
});

test("at 1024 px, the narrowest width the console is made for, the canvas stays readable", async ({
  page,
}) => {
  await page.setViewportSize({ width: 1024, height: 768 });
  await openConsole(page);
  const box = async (locator: ReturnType<Page["locator"]>) => (await locator.boundingBox())!;
  expect((await box(canvas(page))).width).toBeGreaterThanOrEqual(700);

  const card = canvas(page).getByRole("article").filter({ hasText: "Orvane 图片转代码" });
  const description = card.locator("[data-edit-region=tool-description]");
  expect((await box(description)).width).toBeGreaterThanOrEqual(240);
  // One line each: the wordmark and the login link in the header.
  const header = canvas(page).getByRole("region", { name: "首页顶栏" });
  for (const part of [
    header.getByText("Orvane", { exact: false }).first(),
    header.getByRole("button", { name: "登录", exact: true }),
  ])
    expect((await box(part)).height).toBeLessThan(32);
  const width = await canvas(page).evaluate((el) => el.scrollWidth - el.clientWidth);
  expect(width).toBe(0);
});
