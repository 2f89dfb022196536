import { afterFrames, expect, test, type BackendControl } from "../fixtures";

async function control(backend: BackendControl, path: string, body?: unknown) {
  const response = await fetch(backend.url + path, {
    method: "POST",
    headers: body === undefined ? undefined : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  expect(response.ok).toBe(true);
}

async function runOverSet(page: import("@playwright/test").Page, models: string[]) {
  await page.goto("/evals/run");
  for (const model of models) await page.getByLabel(model, { exact: true }).check();
  await page.getByRole("button", { name: "Eval set" }).click();
  await expect(page.getByLabel("hero.png")).toBeChecked();
  await page.getByRole("button", { name: "Run Evals" }).click();
  await expect(page.getByTestId("run-status")).toHaveText("Evaluation run complete");
}

test.beforeEach(async ({ backend }) => {
  await control(backend, "/__test__/evals/reset");
});

test("a run over an eval set attaches to the session; its agent run opens with a sandboxed output", async ({
  page,
}) => {
  await page.goto("/evals/run");
  await page.getByLabel("gpt-4.1-stub", { exact: true }).check();
  await page.getByRole("button", { name: "Eval set" }).click();
  await expect(page.getByTestId("session-notice")).toHaveText(
    "No active session — one will be created automatically.",
  );
  await expect(page.getByLabel("signup.png")).toBeChecked();
  await page.getByRole("button", { name: "Run Evals" }).click();
  await expect(page.getByTestId("run-status")).toHaveText("Evaluation run complete");
  await expect(page.getByText("3/3 tasks")).toBeVisible();
  await expect(page).toHaveTitle("✓ Evals Complete");

  await page.getByRole("link", { name: "Sessions" }).click();
  await expect(page.getByTestId("matrix-cell")).toHaveCount(3);
  await expect(page.getByTestId("model-column")).toHaveCount(1);
  // The captured HTML is offered under the pointer only.
  const cell = page.getByTestId("matrix-cell").first();
  const captured = cell.getByRole("link", { name: "Open captured HTML" });
  await page.mouse.move(0, 0);
  await expect(captured).toHaveCSS("opacity", "0");
  await cell.hover();
  await expect(captured).toHaveCSS("opacity", "1");
  await cell.getByRole("button").first().click();

  await expect(page).toHaveURL(/\/evals\/agent-runs\?run=/);
  await expect(page.getByTestId("timeline-step")).toHaveCount(1);
  await expect(page.getByText("Run completed · total")).toBeVisible();
  await page.getByRole("tab", { name: "Output" }).click();
  const frame = page.locator("iframe[title='Captured final output']");
  await expect(frame).toHaveAttribute("sandbox", "allow-scripts");
  await expect(frame.contentFrame().locator("#model")).toHaveText("gpt-4.1-stub");
  await expect(frame.contentFrame().locator("body")).toHaveAttribute("data-storage", "blocked");
});

test("a late answer for a run the user left is dropped", async ({ page, backend }) => {
  await runOverSet(page, ["gpt-4.1-stub", "claude-sonnet-stub"]);
  const runs = (await (await fetch(`${backend.url}/agent-runs`)).json()).runs as Array<{
    run_id: string;
    model: string;
  }>;
  const slow = runs.find((r) => r.model === "gpt-4.1-stub")!;
  const quick = runs.find((r) => r.model === "claude-sonnet-stub")!;
  await page.goto(`/evals/agent-runs?run=${quick.run_id}`);
  await expect(page.getByTestId("run-model")).toHaveText("claude-sonnet-stub");
  await backend.respond({ path: `/agent-runs/${slow.run_id}`, method: "GET", delayMs: 1500 });
  const list = page.getByTestId("run-list");
  const late = page.waitForResponse((r) => r.url().includes(`/agent-runs/${slow.run_id}?`));
  await list.locator(`[data-run="${slow.run_id}"]`).click();
  await expect(page.getByText("Loading run…")).toBeVisible();
  await list.locator(`[data-run="${quick.run_id}"]`).click();
  await expect(page.getByTestId("run-model")).toHaveText("claude-sonnet-stub");
  await late;
  await afterFrames(page);
  await expect(page.getByTestId("run-model")).toHaveText("claude-sonnet-stub");
});

test("pruning removes only the records older than seven days", async ({ page, backend }) => {
  await runOverSet(page, ["gpt-4.1-stub"]);
  const runs = (await (await fetch(`${backend.url}/agent-runs`)).json()).runs as Array<{ run_id: string }>;
  await control(backend, "/__test__/evals/age", { kind: "agent-runs", id: runs[0].run_id, days: 8 });
  await page.goto("/evals/agent-runs");
  await expect(page.getByText("3 generations · 3 runs")).toBeVisible();
  page.once("dialog", (dialog) => void dialog.accept());
  await page.getByRole("button", { name: "Prune >7d" }).click();
  await expect(page.getByText("Pruned 1 run, freed")).toBeVisible();
  await expect(page.getByText("2 generations · 2 runs")).toBeVisible();
});

test("the compare page flips a session's outputs per image, each in a frame without this origin", async ({
  page,
}) => {
  await runOverSet(page, ["gpt-4.1-stub", "claude-sonnet-stub"]);
  await page.getByRole("link", { name: "Compare", exact: true }).click();
  await expect(page).toHaveURL(/\/evals\/compare\?session=/);
  const position = page.getByTestId("compare-position");
  await expect(position).toHaveText("hero.png · 1 / 3");
  const shown = page.locator("iframe[title$=' output']:visible");
  await expect(shown).toHaveCount(1);
  await expect(shown).toHaveAttribute("sandbox", "allow-scripts");
  await expect(shown.contentFrame().locator("#model")).toHaveText("gpt-4.1-stub");
  await expect(shown.contentFrame().locator("body")).toHaveAttribute("data-storage", "blocked");

  await page.keyboard.press("ArrowRight");
  await expect(shown.contentFrame().locator("#model")).toHaveText("claude-sonnet-stub");
  await page.keyboard.press("s");
  await expect(shown).toHaveCount(0);
  await expect(page.getByRole("img", { name: "hero.png" })).toBeVisible();
  await page.keyboard.press("ArrowDown");
  await expect(position).toHaveText("pricing.png · 2 / 3");
  await expect(page.getByRole("img", { name: "pricing.png" })).toBeVisible();
  await page.keyboard.press("2");
  await expect(shown.contentFrame().locator("#input")).toHaveText("pricing.png");
  await expect(shown.contentFrame().locator("#model")).toHaveText("claude-sonnet-stub");

  await page.getByRole("link", { name: "Run details" }).click();
  await expect(page).toHaveURL(/\/evals\/agent-runs\?run=/);
  await expect(page.getByTestId("run-model")).toHaveText("claude-sonnet-stub");
});

test("best of N: vote by keys and buttons, step with the arrows, copy the results, view one full screen", async ({
  page,
  context,
}) => {
  await runOverSet(page, ["gpt-4.1-stub", "claude-sonnet-stub"]);
  await page.getByRole("link", { name: "Best of N" }).click();
  await page.getByLabel("Model 1").selectOption({ index: 1 });
  await page.getByRole("button", { name: "Add Model" }).click();
  await page.getByLabel("Model 2").selectOption({ index: 2 });
  await page.getByRole("button", { name: "Start Comparison" }).click();

  const position = page.getByTestId("bon-position");
  await expect(position).toHaveText("1 of 3");
  const names = (await page.getByRole("tab").allTextContents()).map((t) => t.replace(/ \(\d\)$/, ""));
  const output = page.locator("iframe[title$=' Output']");
  await expect(output).toHaveAttribute("sandbox", "allow-scripts");
  await expect(output.contentFrame().locator("#model")).toHaveText(names[0].split("/")[1]);
  // The output is an inline document: only the sandbox keeps it from this origin's storage.
  await expect(output.contentFrame().locator("body")).toHaveAttribute("data-storage", "blocked");
  await page.keyboard.press("ArrowRight");
  await expect(output.contentFrame().locator("#model")).toHaveText(names[1].split("/")[1]);
  await expect(page.getByRole("button", { name: "Previous comparison" })).toBeDisabled();

  await page.keyboard.press("1");
  await page.getByRole("button", { name: "Next comparison" }).click();
  await expect(position).toHaveText("2 of 3");
  // A clicked button keeps the focus; the keys still work after it.
  await page.getByRole("button", { name: `Vote for ${names[1]}` }).click();
  await page.keyboard.press("ArrowDown");
  await expect(position).toHaveText("3 of 3");
  await page.keyboard.press("t");
  await expect(page.getByRole("button", { name: "Tie ✓" })).toBeVisible();
  await expect(page.getByRole("button", { name: "Next comparison" })).toBeDisabled();
  await expect(page.getByText("Progress100%")).toBeVisible();
  await expect(page.getByLabel("Comparison", { exact: true }).locator("option")).toHaveText([
    "Comparison 1 ✓",
    "Comparison 2 ✓",
    "Comparison 3 ✓",
  ]);

  await page.getByRole("button", { name: "Results" }).click();
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  await page.getByRole("button", { name: "Copy CSV" }).click();
  await expect
    .poll(() => page.evaluate(() => navigator.clipboard.readText()))
    .toBe(`${names[0]}\t1\t33.34%\n${names[1]}\t1\t33.33%\nTies\t1\t33.33%`);

  await page.getByLabel("Filter").selectOption({ label: `${names[0]} Wins` });
  await expect(position).toHaveText("1 of 1 (filtered)");
  await expect(page.getByLabel("Comparison", { exact: true })).toHaveValue("0");

  await page.getByRole("button", { name: "Full Screen" }).click();
  const dialog = page.getByRole("dialog", { name: names[1] });
  await expect(dialog).toBeVisible();
  const big = dialog.locator("iframe");
  await expect(big).toHaveAttribute("sandbox", "allow-scripts");
  await expect(big.contentFrame().locator("#model")).toHaveText(names[1].split("/")[1]);
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
});

test("a picture of a run's timeline opens in the viewer: zoom, fit, step and close", async ({ page }) => {
  await runOverSet(page, ["gpt-4.1-stub"]);
  await page.goto("/evals/agent-runs");
  await page.getByRole("img", { name: "desktop screenshot" }).click();
  const viewer = page.getByRole("dialog", { name: "Picture viewer" });
  const zoom = viewer.getByTestId("viewer-zoom");
  await expect(viewer.getByText("1 / 2")).toBeVisible();
  await expect(zoom).toHaveText("100%");
  await page.keyboard.press("+");
  await expect(zoom).toHaveText("130%");
  await page.keyboard.press("f");
  await expect(zoom).toHaveText("100%");
  await page.mouse.move(700, 400);
  await page.mouse.wheel(0, -100);
  await expect(zoom).toHaveText("120%");
  await viewer.getByRole("button", { name: "Fit" }).click();
  await expect(zoom).toHaveText("100%");
  await page.keyboard.press("ArrowRight");
  await expect(viewer.getByText("2 / 2")).toBeVisible();
  await expect(viewer.getByRole("img")).toHaveAttribute("alt", "mobile screenshot");
  await viewer.getByRole("img").click();
  await expect(viewer).toBeVisible();
  await page.mouse.click(40, 40);
  await expect(viewer).toHaveCount(0);
});

test("one long unbroken line in a tool's call wraps inside the detail column", async ({ page }) => {
  const long = "x".repeat(2000);
  const run = {
    run_id: "r-long",
    generation_id: "g1",
    entry_point: "create",
    variant_index: 0,
    model: "gpt-4.1-stub",
    status: "completed",
    created_at: "2026-01-01T00:00:00Z",
    total_cost_usd: 0.01,
    total_duration_ms: 1000,
  };
  const tool = (id: string, name: string, args: unknown, summary: unknown) => [
    { type: "tool_call_start", step: 1, tool_event_id: id, name, arguments: args },
    { type: "tool_call_end", step: 1, tool_event_id: id, name, ok: true, duration_ms: 5, summary },
  ];
  const events = [
    { type: "llm_call_start", step: 1, api_model_name: "m" },
    ...tool("t1", "edit_file", { path: long }, { edits: [{ old_text: long, new_text: long, replaced: 1 }] }),
    ...tool("t2", "lookup", { query: long }, { answer: long }),
    ...tool("t3", "create_file", { path: `/${long}`, content: `<p>${long}</p>` }, {}),
    ...tool("t4", "save_assets", { q: long }, { error: long }),
  ];
  await page.route(/127\.0\.0\.1:7001\/agent-runs(\?.*)?$/, (route) =>
    route.fulfill({ json: { runs: [run], total_size_bytes: 1, runs_directory: "/runs" } }),
  );
  await page.route(/127\.0\.0\.1:7001\/agent-runs\/r-long(\?.*)?$/, (route) =>
    route.fulfill({ json: { run, events } }),
  );
  await page.goto("/evals/agent-runs?run=r-long");
  await expect(page.getByTestId("timeline-step")).toHaveCount(1);
  for (const details of await page.getByTestId("run-detail").locator("details").all())
    await details.evaluate((el: HTMLDetailsElement) => (el.open = true));
  await expect(page.getByText("Replaced 1 time")).toBeVisible();
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  expect(width).toBeLessThanOrEqual(1440);
  const open = await page.getByRole("link", { name: "Open HTML" }).boundingBox();
  expect(open!.x + open!.width).toBeLessThanOrEqual(1440);
});
