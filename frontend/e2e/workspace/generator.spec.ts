import { expect, test } from "../fixtures";
import { scaled } from "../fixtures/timeScale";

// The whole road of the generator page against the stand-ins, from a first start with nothing
// stored: terms, a description, streamed options, a pick in the preview, edits, versions, export.

const PAGE = `<!doctype html><html><head></head><body>
<main class="shell"><h1 id="title">Bakery</h1><button class="buy">Order</button></main>
</body></html>`;

test("first start to export: terms, create, stream, pick and edit, back a version, edit from there", async ({
  page,
  backend,
  generator,
}) => {
  // The longest journey of the suite: twice the limit of one case.
  test.setTimeout(scaled(240_000));
  await context_routes(page);
  await generator.open();

  // The terms stand over the start screen; the links leave for the help tabs and the dialog returns.
  const terms = page.getByRole("alertdialog", { name: /欢迎使用/ });
  await expect(terms).toBeVisible();
  await terms.getByRole("button", { name: /《用户协议》/ }).click();
  await expect(page).toHaveURL(/\/help\?tab=terms$/);
  await page.goBack();
  await expect(terms).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(terms).toBeVisible();
  await terms.getByRole("button", { name: "同意并继续" }).click();
  await expect(terms).toHaveCount(0);
  expect(JSON.parse((await page.evaluate(() => localStorage.getItem("setting")))!)).toMatchObject({
    isTermOfServiceAccepted: true,
  });

  await backend.queueScenario({
    steps: [
      { op: "sleep", ms: 1500 },
      { op: "send", message: { type: "chunk", value: PAGE.slice(0, 60), variantIndex: 0 } },
      { op: "send", message: { type: "chunk", value: "<p>two</p>", variantIndex: 1 } },
      { op: "sleep", ms: 1000 },
      { op: "send", message: { type: "setCode", value: PAGE, variantIndex: 0 } },
      { op: "send", message: { type: "variantComplete", variantIndex: 0 } },
      { op: "send", message: { type: "variantComplete", variantIndex: 1 } },
      { op: "close", code: 1000 },
    ],
  });
  await generator.generateFromText("A bakery page");
  await expect(generator.phase()).toHaveAttribute("data-app-state", "CODING");
  await generator.expectStatus(1, "generating");
  await expect(generator.phase()).toHaveAttribute("data-app-state", "CODE_READY");
  await generator.expectStatus(1, "complete");
  await generator.expectStatus(2, "complete");
  await expect(page.getByTestId("prompt-bubble")).toHaveText("A bakery page");
  await expect(generator.preview().locator("#title")).toHaveText("Bakery");

  // Pick the button in the preview; the composer names it and the edit carries it.
  await page.getByRole("button", { name: "100%" }).click();
  await page.getByRole("button", { name: "Select & edit" }).click();
  // The frame turns select mode on by a message: a click before that reaches the page itself.
  await expect(generator.preview().locator("#__plm-select-cursor")).toHaveCount(1);
  await generator.preview().locator("button.buy").click();
  await expect(page.getByText("已选择：")).toContainText("<button>");
  await expect(generator.instruction()).toHaveAttribute("placeholder", "描述对所选 <button> 元素的修改…");
  await backend.queueScenario({ preset: "two-options" });
  await generator.sendEdit("Make it red");
  const [, first] = await backend.waitForSockets(2);
  expect(first.request).toMatchObject({
    generationType: "update",
    prompt: { text: "Make it red", selectedElementHtml: '<button class="buy">Order</button>' },
  });
  await expect(generator.phase()).toHaveAttribute("data-app-state", "CODE_READY");
  await expect(generator.preview().locator("#title")).toHaveText("Option 1");

  // Back to version 1 through the versions list; the banner and composer say so.
  await (await generator.versionCard(1)).click();
  await page.getByRole("button", { name: "Back to editor" }).click();
  await expect(page.getByText("正在查看第 1 / 2 版")).toBeVisible();
  await expect(page.getByText(/^正在编辑/)).toHaveText("正在编辑 第 1 版 — 修改后将基于此版本创建新版本。");
  await expect(generator.preview().locator("#title")).toHaveText("Bakery");
  await backend.queueScenario({ preset: "two-options" });
  await generator.instruction().fill("A green title");
  await generator.instruction().press("Enter");
  await backend.waitForSockets(3);
  await expect(generator.phase()).toHaveAttribute("data-app-state", "CODE_READY");
  await expect(await generator.versionCard(3)).toContainText("from v1");
  await expect(await generator.versionCard(2)).not.toContainText("from v");
  await page.getByRole("button", { name: "Back to editor" }).click();
  await expect(page.getByText(/正在查看第/)).toHaveCount(0);

  // Export the shown option.
  const download = page.waitForEvent("download");
  await page.getByRole("button", { name: "下载代码" }).click();
  expect((await download).suggestedFilename()).toMatch(/\.zip$/);
});

test("新建 during a generation cancels it, empties the project and keeps the settings", async ({
  page,
  backend,
  generator,
  storage,
}) => {
  await storage.seed({ setting: { isTermOfServiceAccepted: true, generatedCodeConfig: "react_tailwind" } });
  await generator.open();
  await backend.queueScenario({ preset: "slow" });
  await generator.generateFromText("A slow page");
  await generator.expectStatus(1, "generating");
  await generator.newProject();
  await generator.expectCancelled();
  const socket = await backend.waitForClosedSocket(0);
  expect(socket).toMatchObject({ closedBy: "client", clientCloseCode: 4333 });
  await expect(page.getByRole("tab", { name: "文字描述" })).toBeVisible();
  await expect(generator.option(1)).toHaveCount(0);
  await expect(generator.generationErrors()).toHaveCount(0);
  expect(JSON.parse((await page.evaluate(() => localStorage.getItem("setting")))!)).toMatchObject({
    generatedCodeConfig: "react_tailwind",
    isTermOfServiceAccepted: true,
  });
});

// Generated pages load nothing from outside.
async function context_routes(page: import("@playwright/test").Page) {
  await page
    .context()
    .route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => route.fulfill({ status: 200, body: "" }));
}
