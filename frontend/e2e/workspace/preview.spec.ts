import type { Page } from "@playwright/test";
import { expect, test, TEST_SETTINGS, type BackendControl } from "../fixtures";

// The preview against the stand-in backend: what a generated page can reach from its frame, a
// real pick turned into an edit, and the export. Generated pages here load nothing from outside.

const SECRET = "sk-e2e-secret";
const preview = (page: Page) => page.frameLocator("#preview-desktop");

async function generate(page: Page, backend: BackendControl, code: string) {
  await backend.queueScenario({
    steps: [
      { op: "send", message: { type: "setCode", value: code, variantIndex: 0 } },
      { op: "send", message: { type: "variantComplete", variantIndex: 0 } },
      { op: "send", message: { type: "variantComplete", variantIndex: 1 } },
      { op: "close", code: 1000 },
    ],
  });
  await page.getByRole("tab", { name: "文字描述" }).click();
  await page.getByLabel("界面描述").fill("A page");
  await page.getByRole("button", { name: "生成", exact: true }).click();
  await expect(page.getByTestId("generator-page")).toHaveAttribute("data-app-state", "CODE_READY");
}

async function sendEdit(page: Page, backend: BackendControl, text: string) {
  const before = (await backend.sockets()).length;
  await backend.queueScenario({ preset: "two-options" });
  await page.getByLabel("修改说明").fill(text);
  await page.getByRole("button", { name: "Send" }).click();
  const sockets = await backend.waitForSockets(before + 1);
  await expect(page.getByTestId("generator-page")).toHaveAttribute("data-app-state", "CODE_READY");
  return sockets[before].request as {
    prompt: { text: string; fullText: string; selectedElementHtml?: string };
  };
}

test.beforeEach(async ({ page, storage, context }) => {
  // Any outside address a page asks for gets an empty answer instead of the network.
  await context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => route.fulfill({ status: 200, body: "" }));
  await storage.seed({ setting: { ...TEST_SETTINGS, openAiApiKey: SECRET }, plo_token: "platform-token" });
  await page.goto("/tools/pictoloom");
});

const PROBE = `<!doctype html><html><head></head><body><h1 id="title">Probe</h1><script>
  const tries = {
    parentStorage: () => parent.localStorage.getItem("setting"),
    parentDocument: () => parent.document.body.innerHTML.length,
    ownStorage: () => localStorage.length,
    indexedDB: () => new Promise((ok, fail) => { const r = indexedDB.open("x"); r.onsuccess = () => ok("opened"); r.onerror = () => fail(r.error); }),
    topLocation: () => { top.location = "https://example.invalid/stolen"; return "assigned"; },
    cookie: () => document.cookie,
  };
  (async () => {
    const results = {};
    for (const [name, attempt] of Object.entries(tries)) {
      try { results[name] = "got " + String(await attempt()); } catch (e) { results[name] = "refused"; }
    }
    parent.postMessage({ probe: results }, "*");
  })();
</script></body></html>`;

test("a generated page reads none of the interface's storage and cannot navigate it", async ({
  page,
  backend,
}) => {
  await page.evaluate(() => {
    addEventListener("message", (e) => {
      if (e.data && e.data.probe) (window as unknown as { probe: unknown }).probe = e.data.probe;
    });
  });
  await expect(page.getByRole("tab", { name: "文字描述" })).toBeVisible();
  const before = await page.evaluate(() => ({ ...localStorage }));
  await generate(page, backend, PROBE);
  await expect(preview(page).locator("#title")).toHaveText("Probe");

  const probe = await expect
    .poll(() => page.evaluate(() => (window as unknown as { probe?: Record<string, string> }).probe))
    .toBeTruthy()
    .then(() => page.evaluate(() => (window as unknown as { probe: Record<string, string> }).probe));
  expect(probe).toMatchObject({
    parentStorage: "refused",
    parentDocument: "refused",
    ownStorage: "refused",
    indexedDB: "refused",
    // Refused as it was asked for: no navigation of the interface is left pending to check later.
    topLocation: "refused",
  });
  expect(JSON.stringify(probe)).not.toContain(SECRET);
  expect(page.url()).toMatch(/\/tools\/pictoloom$/);
  expect(await page.evaluate(() => ({ ...localStorage }))).toEqual(before);
});

const PICKABLE = `<!doctype html><html><head></head><body>
<main class="shell wide dark extra"><section class="cards">
<button class="buy">Buy</button><button class="buy">Buy</button><button class="buy">Buy</button>
</section></main>
<script>
  // The page itself posts picks: with a guessed token and with none.
  parent.postMessage({ __plm: 1, token: "0".repeat(32), type: "pick", seq: 1, facts: { html: "<p>forged</p>", tagName: "p", path: ["p"], sameMarkupCount: 1, sameMarkupPosition: 1 } }, "*");
</script></body></html>`;

test("forged picks are ignored, and a real pick in the sandboxed preview becomes an edit with markup and location", async ({
  page,
  backend,
}) => {
  await generate(page, backend, PICKABLE);
  await page.getByRole("button", { name: "100%" }).click();
  await page.getByRole("button", { name: "Select & edit" }).click();
  await expect(preview(page).locator("#__plm-select-cursor")).toHaveCount(1);

  // Another frame of the interface's page posts a pick as if it were the preview, then a word that
  // it is done: messages from one window arrive in order, so once that word is in, the interface
  // has handled the forged pick.
  await page.evaluate(() => {
    const other = document.createElement("iframe");
    other.setAttribute("sandbox", "allow-scripts");
    other.srcdoc = `<script>parent.postMessage({ __plm: 1, token: "0".repeat(32), type: "pick", seq: 1,
      facts: { html: "<p>forged</p>", tagName: "p", path: ["p"], sameMarkupCount: 1, sameMarkupPosition: 1 } }, "*");
      parent.postMessage({ forgerDone: true }, "*")</script>`;
    const done = new Promise<void>((resolve) =>
      addEventListener("message", (e) => {
        if (e.source === other.contentWindow && e.data?.forgerDone) resolve();
      }),
    );
    (window as unknown as { forgerDone: Promise<void> }).forgerDone = done;
    document.body.appendChild(other);
  });
  await page.evaluate(() => (window as unknown as { forgerDone: Promise<void> }).forgerDone);
  const unpicked = await sendEdit(page, backend, "Make it red");
  expect(unpicked.prompt.fullText).toBe("Make it red");
  expect(unpicked.prompt).not.toHaveProperty("selectedElementHtml");
  await expect(page.getByTestId("generator-page")).toHaveAttribute("data-app-state", "CODE_READY");

  // Back on the first version (the edit made a second one), pick the second button.
  await page.getByRole("button", { name: "上一版本" }).click();
  await page.getByRole("button", { name: "Select & edit" }).click();
  await expect(preview(page).locator("#__plm-select-cursor")).toHaveCount(1);
  await preview(page).locator("button.buy").nth(1).click();
  await expect(preview(page).locator("#__plm-selection-overlay")).toBeVisible();
  const edit = await sendEdit(page, backend, "Make this one green");
  expect(edit.prompt.selectedElementHtml).toBe('<button class="buy">Buy</button>');
  expect(edit.prompt.fullText).toContain('```html\n<button class="buy">Buy</button>\n```');
  expect(edit.prompt.fullText).toContain(
    "Element location: body > main.shell.wide.dark > section.cards > button.buy\n",
  );
  expect(edit.prompt.fullText).toContain("the user selected number 2 of 3 in document order");
});

test("after a new document the old pick is sent without its location", async ({ page, backend }) => {
  await generate(page, backend, PICKABLE);
  await page.getByRole("button", { name: "100%" }).click();
  await page.getByRole("button", { name: "Select & edit" }).click();
  await expect(preview(page).locator("#__plm-select-cursor")).toHaveCount(1);
  await preview(page).locator("button.buy").first().click();
  await expect(preview(page).locator("#__plm-selection-overlay")).toBeVisible();

  await page.getByRole("button", { name: "刷新预览" }).click();
  await expect(preview(page).locator("button.buy")).toHaveCount(3);
  await expect(preview(page).locator("#__plm-selection-overlay")).toHaveCount(0);
  const edit = await sendEdit(page, backend, "Bigger");
  expect(edit.prompt.selectedElementHtml).toBe('<button class="buy">Buy</button>');
  expect(edit.prompt.fullText).not.toContain("Element location:");
});

test("in a narrow viewport a pick made in the preview keeps its location when the edit is sent from Chat", async ({
  page,
  backend,
}) => {
  await page.setViewportSize({ width: 900, height: 800 });
  await generate(page, backend, PICKABLE);
  await page.getByRole("button", { name: "100%" }).click();
  await page.getByRole("button", { name: "Select & edit" }).click();
  await expect(preview(page).locator("#__plm-select-cursor")).toHaveCount(1);
  await preview(page).locator("button.buy").nth(1).click();
  await expect(preview(page).locator("#__plm-selection-overlay")).toBeVisible();

  await page.getByRole("button", { name: "Chat" }).click();
  await expect(page.locator("#preview-desktop")).toBeHidden();
  await expect(page.getByText("已选择：")).toBeVisible();
  const edit = await sendEdit(page, backend, "Make this one green");
  expect(edit.prompt.fullText).toContain(
    "Element location: body > main.shell.wide.dark > section.cards > button.buy\n",
  );
  expect(edit.prompt.fullText).toContain("the user selected number 2 of 3 in document order");
});

const WITH_BABEL = `<!doctype html><html><head><script src="https://unpkg.com/@babel/standalone@7.0.0/babel.min.js"></script></head><body><h1>Export</h1></body></html>`;

test("下载代码 saves the backend's zip under its name; with the backend unreachable, index.html and a toast", async ({
  page,
  backend,
}) => {
  await generate(page, backend, WITH_BABEL);
  const zip = page.waitForEvent("download");
  await page.getByRole("button", { name: "下载代码" }).click();
  const zipped = await zip;
  expect(zipped.suggestedFilename()).toMatch(/^orvane-page-[0-9a-f]{8}\.zip$/);
  const log = await backend.log();
  const exportCall = log.http.find((h) => h.path === "/api/export")!;
  expect(exportCall.body).toEqual({ code: WITH_BABEL, baseUrl: page.url() });

  await page.route("http://127.0.0.1:7001/api/export", (route) => route.abort("connectionrefused"));
  const fallback = page.waitForEvent("download");
  await page.getByRole("button", { name: "下载代码" }).click();
  const saved = await fallback;
  expect(saved.suggestedFilename()).toBe("index.html");
  const text = await (await saved.createReadStream()).toArray();
  expect(Buffer.concat(text).toString("utf8")).toBe(
    WITH_BABEL.replace("@babel/standalone@7.0.0", "@babel/standalone@7.25.6"),
  );
  await expect(page.getByText("导出 zip 失败，已改为保存 index.html")).toBeVisible();
});
