import { expect, test, TEST_SETTINGS } from "../fixtures";
import type { Page } from "@playwright/test";

const option = (page: Page, n: number) => page.getByRole("listitem", { name: `方案 ${n}` });
const phase = (page: Page) => page.getByTestId("app-state");

/** The first generation starts from the start screen's text tab, a later one from the bare controls. */
async function describeAndGenerate(page: Page, text: string) {
  await expect(phase(page)).toBeVisible();
  if ((await phase(page).textContent()) === "INITIAL") {
    await page.getByRole("tab", { name: "文字描述" }).click();
    await page.getByLabel("界面描述").fill(text);
  } else {
    await page.getByLabel("描述", { exact: true }).fill(text);
  }
  await page.getByRole("button", { name: "生成", exact: true }).click();
}

test.beforeEach(async ({ page, storage }) => {
  await storage.seed({ setting: { ...TEST_SETTINGS, openAiApiKey: "sk-e2e" } });
  await page.goto("/tools/pictoloom");
});

test("a description turns into two streamed options and the phase reaches CODE_READY", async ({
  page,
  backend,
}) => {
  await backend.queueScenario({ preset: "two-options" });
  await describeAndGenerate(page, "A landing page for a bakery");

  await expect(phase(page)).toHaveText("CODE_READY");
  for (const n of [1, 2]) {
    await expect(option(page, n).getByTestId("variant-code")).toContainText(
      `<h1 id="title">Option ${n}</h1>`,
    );
    await expect(option(page, n).getByTestId("variant-status")).toHaveText("complete");
  }

  const [socket] = await backend.waitForSockets(1);
  expect(socket.request).toMatchObject({
    generationType: "create",
    inputMode: "text",
    prompt: { text: "A landing page for a bakery", images: [], videos: [] },
    numVariants: 2,
    designSystem: null,
    isTermOfServiceAccepted: true,
  });
  expect(socket.request).not.toHaveProperty("variantHistory");
  // The key travelled (the log only shows its length).
  expect(socket.request?.openAiApiKey).toBe("[redacted: 6 chars]");
});

test("a cancel is seen by the stand-in as a client close with 4333", async ({ page, backend }) => {
  await backend.queueScenario({ preset: "slow" });
  await describeAndGenerate(page, "A slow page");
  await expect(option(page, 1).getByTestId("variant-code")).not.toBeEmpty();

  await page.getByRole("button", { name: "取消全部生成" }).click();

  await expect(page.getByText("Code generation cancelled")).toBeVisible();
  await expect(phase(page)).toHaveText("INITIAL");
  await expect(option(page, 1)).toHaveCount(0);
  const socket = await backend.waitForClosedSocket(0);
  expect(socket).toMatchObject({ closedBy: "client", clientCloseCode: 4333 });
});

test("a second generation started while the first streams leaves the new one intact", async ({
  page,
  backend,
}) => {
  await backend.queueScenario({ preset: "slow" });
  await backend.queueScenario({ preset: "two-options", delayMs: 60 });
  await describeAndGenerate(page, "The first page");
  await expect(option(page, 1).getByTestId("variant-code")).not.toBeEmpty();

  await describeAndGenerate(page, "The second page");

  await expect(phase(page)).toHaveText("CODE_READY");
  await expect(page.getByText("Code generation cancelled")).toBeVisible();
  for (const n of [1, 2]) {
    await expect(option(page, n).getByTestId("variant-status")).toHaveText("complete");
    await expect(option(page, n).getByTestId("variant-code")).toContainText(`Option ${n}`);
  }
  const first = await backend.waitForClosedSocket(0);
  expect(first).toMatchObject({ closedBy: "client", clientCloseCode: 4333 });
  const sockets = await backend.waitForSockets(2);
  expect(sockets[1].request).toMatchObject({ prompt: { text: "The second page" } });
  // The first session's late close must not have reset the new project.
  await page.waitForTimeout(300);
  await expect(phase(page)).toHaveText("CODE_READY");
  await expect(option(page, 2)).toBeVisible();
});

test("a cancel while the socket is still connecting is a cancel, not a connection failure", async ({
  page,
  backend,
}) => {
  await backend.queueScenario({ preset: "two-options", acceptDelayMs: 3_000 });
  await describeAndGenerate(page, "Cancelled before it opened");
  await expect(phase(page)).toHaveText("CODING");
  await page.getByRole("button", { name: "取消全部生成" }).click();

  await expect(page.getByText("Code generation cancelled")).toBeVisible();
  await expect(phase(page)).toHaveText("INITIAL");
  await expect(page.getByText(/Error generating code/)).toHaveCount(0);
});
