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
  await page.getByTestId("matrix-cell").first().getByRole("button").first().click();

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
  await expect(page.getByTestId("run-detail").getByText("claude-sonnet-stub", { exact: true })).toBeVisible();
  await backend.respond({ path: `/agent-runs/${slow.run_id}`, method: "GET", delayMs: 1500 });
  const list = page.getByTestId("run-list");
  const late = page.waitForResponse((r) => r.url().includes(`/agent-runs/${slow.run_id}?`));
  await list.locator(`[data-run="${slow.run_id}"]`).click();
  await expect(page.getByText("Loading run…")).toBeVisible();
  await list.locator(`[data-run="${quick.run_id}"]`).click();
  await expect(page.getByTestId("run-detail").getByText("claude-sonnet-stub", { exact: true })).toBeVisible();
  await late;
  await afterFrames(page);
  await expect(page.getByTestId("run-detail").getByText("gpt-4.1-stub", { exact: true })).toHaveCount(0);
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
