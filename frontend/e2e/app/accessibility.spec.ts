import AxeBuilder from "@axe-core/playwright";
import type { Page } from "@playwright/test";
import type { Result } from "axe-core";
import { paths } from "../../src/shared/paths";
import {
  AccountStripRegion,
  expect,
  GeneratorRegion,
  settled,
  test,
  TEST_SETTINGS,
  type BackendControl,
  type StorageSeed,
} from "../fixtures";

/**
 * Colours the platform home's own look names exactly, kept on the home (and the console's canvas,
 * which is the home) although they fall below the contrast minimum: its grey text "#A1A1AA" and its
 * tool cards' status line "#16A34A", on its page "#FAFAF8" and its white boxes.
 */
const HOME_COLOURS = new Set(["#a1a1aa", "#16a34a"]);
const HOME_BACKGROUNDS = new Set(["#fafaf8", "#ffffff"]);

/** The moderate findings kept out too: one main, one level-one heading, content in landmarks. */
const STRUCTURE_RULES = new Set([
  "landmark-one-main",
  "page-has-heading-one",
  "region",
  "landmark-unique",
  "landmark-no-duplicate-banner",
  "landmark-no-duplicate-main",
  "landmark-main-is-top-level",
]);

type AxeNode = Result["nodes"][number];

/**
 * The code's syntax colours are those of the two editor themes the settings name (Cobalt and
 * Espresso); Espresso's blue and red tokens on white stay below 4.5:1.
 */
async function isThemeSyntax(page: Page, rule: string, node: AxeNode): Promise<boolean> {
  if (rule !== "color-contrast") return false;
  return page
    .locator(String(node.target[0]))
    .first()
    .evaluate((el) => el.closest(".cm-content") !== null);
}

async function isHomeColour(page: Page, rule: string, node: AxeNode): Promise<boolean> {
  if (rule !== "color-contrast") return false;
  const data = node.any.find((check) => check.id === rule)?.data as
    { fgColor?: string; bgColor?: string } | undefined;
  if (!data || !HOME_COLOURS.has(data.fgColor ?? "") || !HOME_BACKGROUNDS.has(data.bgColor ?? ""))
    return false;
  return page
    .locator(String(node.target[0]))
    .first()
    .evaluate((el) => el.closest("[data-testid=platform-home]") !== null);
}

async function expectNoViolations(page: Page) {
  // Every state has its one level-one heading once its page has drawn (under a dialog, hidden from
  // the accessibility tree).
  await expect(page.locator("h1").first()).toBeAttached();
  await settled(page);
  // The generated documents are not the interface's: their frames are left out.
  const results = await new AxeBuilder({ page }).exclude("iframe").analyze();
  const findings: Array<{ rule: string; impact: string | null | undefined; nodes: string[] }> = [];
  for (const v of results.violations) {
    if (v.impact !== "critical" && v.impact !== "serious" && !STRUCTURE_RULES.has(v.id)) continue;
    const nodes: string[] = [];
    for (const node of v.nodes)
      if (!(await isHomeColour(page, v.id, node)) && !(await isThemeSyntax(page, v.id, node)))
        nodes.push(`${node.target.join(" ")}: ${node.failureSummary?.split("\n")[1]?.trim() ?? ""}`);
    if (nodes.length > 0) findings.push({ rule: v.id, impact: v.impact, nodes });
  }
  await test
    .info()
    .attach("axe", { body: JSON.stringify(results.violations, null, 2), contentType: "application/json" });
  expect(findings).toEqual([]);
}

async function enterKey(page: Page, storage: StorageSeed, editorTheme?: string) {
  await storage.seed({ setting: editorTheme ? { ...TEST_SETTINGS, editorTheme } : TEST_SETTINGS });
  await page.goto(paths.settings);
  await page.locator("#openai-api-key").fill("sk-e2e");
  await expect
    .poll(() => page.evaluate(() => JSON.parse(localStorage.getItem("setting") ?? "{}").openAiApiKey))
    .toMatch(/^enc:v1:/);
}

/** `long`: options of many screens of code, so the code view has to scroll. */
async function generated(
  page: Page,
  storage: StorageSeed,
  backend: BackendControl,
  long = false,
  editorTheme?: string,
) {
  await enterKey(page, storage, editorTheme);
  const generator = new GeneratorRegion(page);
  await generator.open();
  await backend.queueScenario(long ? { preset: "stream-bench", delayMs: 0 } : { preset: "two-options" });
  await generator.generateFromText("A landing page for a bakery");
  await expect(generator.phase()).toHaveAttribute("data-app-state", "CODE_READY");
  return generator;
}

interface StateFixtures {
  page: Page;
  storage: StorageSeed;
  backend: BackendControl;
}

const STATES: ReadonlyArray<[string, (f: StateFixtures) => Promise<unknown>]> = [
  ["the home", ({ page }) => page.goto(paths.home)],
  [
    "the home's login dialog",
    async ({ page }) => {
      await page.goto(paths.home);
      await page.getByRole("button", { name: "登录", exact: true }).first().click();
      await expect(page.getByRole("dialog", { name: "登录 / 注册" })).toBeVisible();
    },
  ],
  [
    "the login dialog with its development code",
    async ({ page }) => {
      await page.goto(paths.help);
      await page.getByRole("button", { name: "登录", exact: true }).click();
      const dialog = page.getByRole("dialog", { name: "登录 / 注册" });
      await dialog.getByPlaceholder("请输入手机号").fill("13700002222");
      await dialog.getByRole("button", { name: "发送验证码" }).click();
      await expect(dialog.getByText(/开发模式验证码：/)).toBeVisible();
    },
  ],
  [
    "the recharge dialog",
    async ({ page }) => {
      await page.goto(paths.help);
      await new AccountStripRegion(page).logInWithSms("13700003333");
      await page.getByRole("banner").getByRole("button", { name: "充值" }).click();
      await expect(page.getByRole("dialog", { name: "充值中心" }).getByText(/点数充值/)).toBeVisible();
    },
  ],
  [
    "the generator's terms",
    async ({ page }) => {
      await page.goto(paths.generator);
      await expect(page.getByRole("alertdialog", { name: /欢迎使用/ })).toBeVisible();
    },
  ],
  [
    "the generator before a generation",
    async ({ page, storage }) => {
      await storage.seed({ setting: TEST_SETTINGS });
      await page.goto(paths.generator);
      await expect(new GeneratorRegion(page).phase()).toHaveAttribute("data-app-state", "INITIAL");
    },
  ],
  ["the generator after a generation", ({ page, storage, backend }) => generated(page, storage, backend)],
  [
    "the generator's code tab",
    async ({ page, storage, backend }) => {
      const generator = await generated(page, storage, backend, true);
      await expect(await generator.code(1)).toContainText("Option 1");
    },
  ],
  [
    "the generator's code tab in the light editor theme",
    async ({ page, storage, backend }) => {
      const generator = await generated(page, storage, backend, true, "espresso");
      await expect(await generator.code(1)).toContainText("Option 1");
    },
  ],
  ["the settings", ({ page }) => page.goto(paths.settings)],
  ["the account centre", ({ page }) => page.goto(paths.profile)],
  [
    "the account centre logged in",
    async ({ page }) => {
      await page.goto(paths.profile);
      await new AccountStripRegion(page).logInWithSms("13700004444");
      await expect(page.getByText("4444").first()).toBeVisible();
    },
  ],
  ...(["faq", "terms", "privacy", "contact"] as const).map(
    (tab): [string, (f: StateFixtures) => Promise<unknown>] => [
      `the help tab ${tab}`,
      ({ page }) => page.goto(`${paths.help}?tab=${tab}`),
    ],
  ),
  [
    "the console",
    async ({ page }) => {
      await page.goto("/console.html");
      await expect(page.getByRole("status")).toHaveText("已从云端加载最新配置");
    },
  ],
  ...[
    paths.evals,
    paths.evalsRun,
    paths.evalsBestOfN,
    paths.evalsInputCompare,
    paths.evalsPromptReports,
    paths.evalsAgentRuns,
    paths.evalsSessions,
    paths.evalsCompare,
  ].map((path): [string, (f: StateFixtures) => Promise<unknown>] => [
    `the evaluation page ${path}`,
    ({ page }) => page.goto(path),
  ]),
];

const NEEDS_BACKEND = new Set([
  "the generator after a generation",
  "the generator's code tab",
  "the generator's code tab in the light editor theme",
]);

for (const [name, reach] of STATES) {
  const title = `axe finds no critical or serious violation in ${name}`;
  if (NEEDS_BACKEND.has(name)) {
    test(title, async ({ page, storage, backend }) => {
      await reach({ page, storage, backend });
      await expectNoViolations(page);
    });
  } else {
    test(title, async ({ page, storage }) => {
      await reach({ page, storage, backend: undefined as never });
      await expectNoViolations(page);
    });
  }
}
