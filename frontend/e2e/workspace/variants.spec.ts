import type { Page } from "@playwright/test";
import { dropFiles, enterApiKeys, expect, test, TEST_SETTINGS, type GeneratorRegion } from "../fixtures";
import { scaled } from "../fixtures/timeScale";

const send = (message: Record<string, unknown>) => ({ op: "send", message });
const page1 = (body: string) =>
  `<!DOCTYPE html><html><head><title>t</title></head><body>${body}</body></html>`;
const strip = (page: Page) => page.getByRole("group", { name: "方案" });
const tile = (page: Page, n: number) =>
  strip(page).getByRole("button", { name: new RegExp(`^方案 ${n}\\b`) });

function singleOption(code: string, events: Array<Record<string, unknown>>) {
  return [
    send({ type: "variantCount", value: "1" }),
    send({ type: "variantModels", data: { models: ["stand-in-model"] } }),
    send({ type: "setCode", value: code, variantIndex: 0 }),
    ...events,
    send({ type: "variantComplete", variantIndex: 0 }),
    { op: "close", code: 1000 },
  ];
}

test.beforeEach(async ({ page, storage }) => {
  await storage.seed({ setting: TEST_SETTINGS });
  await enterApiKeys(page, { "openai-api-key": "sk-e2e" });
  await page.goto("/tools/pictoloom");
});

const generate = (generator: GeneratorRegion, text: string) => generator.generateFromText(text);

test("a hostile assistant message renders as inert text and changes nothing", async ({
  page,
  backend,
  generator,
}) => {
  const hostile = [
    "Hello <script>window.__pwned = 'script'</script>",
    '<img src="x" onerror="window.__pwned = \'img\'">',
    "[click](javascript:window.__pwned='link') ![pic](javascript:window.__pwned='pic')",
    "<a href=\"javascript:window.__pwned='raw'\">raw</a>",
  ].join("\n\n");
  await backend.queueScenario({
    steps: singleOption(page1("<p>ok</p>"), [
      send({ type: "assistant", variantIndex: 0, eventId: "a1", value: hostile }),
    ]),
  });
  await generate(generator, "hostile");
  const timeline = page.getByRole("region", { name: "生成过程" });
  await expect(timeline.getByText(/Hello <script>/)).toBeVisible();
  await expect(timeline.getByText(/<img src="x" onerror=/)).toBeVisible();
  await expect(timeline.locator("script, iframe")).toHaveCount(0);
  // The Markdown picture survives without its address; nothing of the raw markup became an element.
  for (const img of await timeline.locator("img").all()) expect(await img.getAttribute("src")).toBeFalsy();
  await timeline.getByText("click", { exact: true }).click();
  await expect(timeline.getByText("click", { exact: true })).toHaveAttribute("href", "");
  expect(await page.evaluate(() => (window as unknown as { __pwned?: string }).__pwned)).toBeUndefined();
  await expect(page).toHaveURL(/\/tools\/pictoloom$/);
});

test("a miniature's script cannot reach the interface's storage", async ({ page, backend, generator }) => {
  const probe = page1(`<script>
    const out = [];
    for (const [name, read] of [["storage", () => parent.localStorage.getItem("setting")],
                                ["document", () => parent.document.title],
                                ["own", () => localStorage.length]]) {
      try { out.push(name + ":" + String(read()).slice(0, 20)); } catch (e) { out.push(name + ":blocked"); }
    }
    parent.postMessage({ probe: out.join(",") }, "*");
  </script>`);
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { __probes: string[] }).__probes = seen;
    window.addEventListener("message", (e) => typeof e.data?.probe === "string" && seen.push(e.data.probe));
  });
  await backend.queueScenario({ steps: singleOption(probe, []) });
  await generate(generator, "probe");
  await expect(tile(page, 1)).toBeVisible();
  await expect
    .poll(() => page.evaluate(() => (window as unknown as { __probes: string[] }).__probes))
    .toContainEqual("storage:blocked,document:blocked,own:blocked");
  const probes = await page.evaluate(() => (window as unknown as { __probes: string[] }).__probes);
  expect(probes.every((p) => p === "storage:blocked,document:blocked,own:blocked")).toBe(true);
});

test("four streamed options fill four tiles live and Alt+3 picks the third", async ({
  page,
  backend,
  generator,
}) => {
  const codes = [1, 2, 3, 4].map((n) => page1(`<h1>Option ${n}</h1>${"<p>filler</p>".repeat(400)}`));
  await backend.queueScenario({
    steps: [
      send({ type: "variantCount", value: "4" }),
      send({ type: "variantModels", data: { models: ["m", "m", "m", "m"] } }),
      { op: "stream", codes, chunkSize: 40, delayMs: 60 },
      ...[0, 1, 2, 3].map((i) => send({ type: "variantComplete", variantIndex: i })),
      { op: "close", code: 1000 },
    ],
  });
  await generate(generator, "four");
  await expect(strip(page).getByRole("status", { name: "Working" })).toHaveCount(4);
  // Every working indicator steps on the document's clock, so all of them repaint in the same frames.
  const indicators = () =>
    page.evaluate(() =>
      document
        .getAnimations()
        .filter((a) => ["busy-dot", "working-glow"].includes((a as CSSAnimation).animationName))
        .map((a) => [(a as CSSAnimation).animationName, a.startTime]),
    );
  await expect.poll(async () => (await indicators()).length).toBeGreaterThanOrEqual(4 * 3 + 1);
  for (const [name, start] of await indicators()) expect(start, String(name)).toBe(0);
  await expect(strip(page).getByRole("button")).toHaveCount(4);
  await expect(page.getByTestId("generator-page")).toHaveAttribute("data-app-state", "CODE_READY", {
    timeout: scaled(60_000),
  });
  await expect(strip(page).getByRole("status", { name: "Working" })).toHaveCount(0);
  await page.keyboard.press("Alt+Digit3");
  await expect(tile(page, 3)).toHaveAttribute("aria-pressed", "true");
  await expect(tile(page, 1)).toHaveAttribute("aria-pressed", "false");
});

test("a failed option shows why, and its retry replays the version's request", async ({
  page,
  backend,
  generator,
}) => {
  await backend.queueScenario({ preset: "variant-error" });
  await backend.queueScenario({ preset: "two-options" });
  await generate(generator, "fails once");
  await expect(page.getByTestId("generator-page")).toHaveAttribute("data-app-state", "CODE_READY");
  await tile(page, 2).click();
  const failure = page.getByRole("alert").filter({ hasText: "此选项生成失败，原因：" });
  await expect(failure).toContainText("option 2 failed");
  await expect(failure).toContainText("点击「重试」可重新运行此版本的请求。");
  await page.getByRole("button", { name: "重试" }).click();
  const [first, second] = await backend.waitForSockets(2);
  expect(second.request?.prompt).toEqual(first.request?.prompt);
  expect(second.request?.generationType).toBe("create");
  await expect(page.getByTestId("generator-page")).toHaveAttribute("data-app-state", "CODE_READY");
});

test("the image viewer opens a 400 × 300 screenshot 1,000 px wide and zooms up to 1000 %", async ({
  page,
  backend,
}) => {
  const base64 = await page.evaluate(() => {
    const canvas = document.createElement("canvas");
    canvas.width = 400;
    canvas.height = 300;
    const g = canvas.getContext("2d")!;
    g.fillStyle = "#3366cc";
    g.fillRect(0, 0, 400, 300);
    return canvas.toDataURL("image/png").split(",")[1];
  });
  await backend.queueScenario({ preset: "two-options" });
  await dropFiles(page, "[data-testid=upload-drop-area]", [{ name: "shot.png", type: "image/png", base64 }]);
  await page.getByRole("button", { name: "生成代码" }).click();
  await expect(page.getByTestId("generator-page")).toHaveAttribute("data-app-state", "CODE_READY");

  await page.getByRole("button", { name: "查看图片 1" }).click();
  const viewer = page.getByRole("dialog", { name: "图片预览" });
  const picture = viewer.locator("img");
  await expect(viewer.getByRole("button", { name: "250%" })).toBeVisible();
  await expect.poll(() => picture.evaluate((img) => img.getBoundingClientRect().width)).toBe(1000);

  await viewer.getByRole("button", { name: "Fit" }).click();
  await expect.poll(() => picture.evaluate((img) => img.getBoundingClientRect().width)).toBe(400);
  const zoomIn = viewer.getByRole("button", { name: "Zoom in" });
  // Each step waits for the zoom it made before the next: a click is never sent to a button that
  // is about to be disabled.
  const zoomShown = viewer.getByRole("button", { name: /^\d+%$/ });
  while (await zoomIn.isEnabled()) {
    const before = await zoomShown.textContent();
    await zoomIn.click();
    await expect(zoomShown).not.toHaveText(before ?? "");
  }
  await expect(viewer.getByRole("button", { name: "1000%" })).toBeVisible();
  await expect.poll(() => picture.evaluate((img) => img.getBoundingClientRect().width)).toBe(4000);

  // A click beside the picture closes the viewer.
  await viewer.getByTestId("lightbox-area").click({ position: { x: 5, y: 5 } });
  await expect(viewer).toHaveCount(0);
});
