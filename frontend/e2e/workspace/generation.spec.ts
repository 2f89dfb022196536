import { expect, test, TEST_SETTINGS } from "../fixtures";
import { scaled } from "../fixtures/timeScale";

test.beforeEach(async ({ page, storage, generator }) => {
  await storage.seed({ setting: TEST_SETTINGS });
  // A key is stored sealed or not at all: it is entered as a user does.
  await page.goto("/settings");
  await page.locator("#openai-api-key").fill("sk-e2e");
  await expect
    .poll(() => page.evaluate(() => JSON.parse(localStorage.getItem("setting") ?? "{}").openAiApiKey))
    .toMatch(/^enc:v1:/);
  await generator.open();
});

test("a description turns into two streamed options and the phase reaches CODE_READY", async ({
  generator,
  backend,
}) => {
  await backend.queueScenario({ preset: "two-options" });
  await generator.generateFromText("A landing page for a bakery");

  await expect(generator.phase()).toHaveAttribute("data-app-state", "CODE_READY");
  for (const n of [1, 2]) {
    await expect(await generator.code(n)).toContainText(`<h1 id="title">Option ${n}</h1>`);
    await generator.expectStatus(n, "complete");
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

test("a cancel is seen by the stand-in as a client close with 4333", async ({ generator, backend }) => {
  await backend.queueScenario({ preset: "slow" });
  await generator.generateFromText("A slow page");
  await expect(await generator.code(1)).not.toBeEmpty();

  await generator.cancel();

  await generator.expectCancelled();
  await expect(generator.phase()).toHaveAttribute("data-app-state", "INITIAL");
  await expect(generator.option(1)).toHaveCount(0);
  const socket = await backend.waitForClosedSocket(0);
  expect(socket).toMatchObject({ closedBy: "client", clientCloseCode: 4333 });
});

test("新建 during a generation and a second create leave the new one intact", async ({
  generator,
  backend,
}) => {
  await backend.queueScenario({ preset: "slow" });
  await backend.queueScenario({ preset: "two-options", delayMs: 60 });
  await generator.generateFromText("The first page");
  await expect(await generator.code(1)).not.toBeEmpty();

  // The toast of the first session's close goes after a few seconds, maybe before the second
  // create has been started: noted as it comes.
  await generator.noteShownTexts();
  await generator.generateFromText("The second page");
  await generator.expectCancelled();
  await expect(generator.phase()).toHaveAttribute("data-app-state", "CODE_READY");
  for (const n of [1, 2]) {
    await generator.expectStatus(n, "complete");
    await expect(await generator.code(n)).toContainText(`Option ${n}`);
  }
  const first = await backend.waitForClosedSocket(0);
  expect(first).toMatchObject({ closedBy: "client", clientCloseCode: 4333 });
  const sockets = await backend.waitForSockets(2);
  expect(sockets[1].request).toMatchObject({ prompt: { text: "The second page" } });
  // The first session's late close (its toast is shown above) must not have reset the new project.
  await expect(generator.phase()).toHaveAttribute("data-app-state", "CODE_READY");
  await expect(generator.option(2)).toBeVisible();
});

test("a cancel while the socket is still connecting is a cancel, not a connection failure", async ({
  generator,
  backend,
}) => {
  // The handshake is held long enough for the cancel to come first, also on a busy machine (on two
  // starved cores the whole generation once ended before the button was pressed).
  await backend.queueScenario({ preset: "two-options", acceptDelayMs: scaled(3_000) });
  await generator.generateFromText("Cancelled before it opened");
  await expect(generator.phase()).toHaveAttribute("data-app-state", "CODING");
  await generator.cancel();

  await generator.expectCancelled();
  await expect(generator.phase()).toHaveAttribute("data-app-state", "INITIAL");
  await expect(generator.generationErrors()).toHaveCount(0);
});
