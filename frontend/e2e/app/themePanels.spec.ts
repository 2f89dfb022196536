import type { Locator, Page } from "@playwright/test";
import { paths } from "../../src/shared/paths";
import { AccountStripRegion, expect, settled, test, TEST_SETTINGS } from "../fixtures";
import { readField, readScreen } from "./contrast";

const PHONE = "13500004321";
type Look = "light" | "dark";

/**
 * The generator in the dark theme, as the user leaves it: the class it sets stays on every page
 * after it. "system" under a dark desktop and "dark" under a light one give the same.
 */
async function darkGenerator(
  page: Page,
  storage: { seed(e: Record<string, unknown>): Promise<void> },
  theme = "dark",
) {
  await storage.seed({ setting: TEST_SETTINGS, "app-theme": JSON.stringify(theme) });
  await page.emulateMedia({ colorScheme: theme === "system" ? "dark" : "light" });
  await page.goto(paths.generator);
  await expect(page.getByTestId("generator-page")).toBeVisible();
  await expect(page.locator("html")).toHaveClass(/\bdark\b/);
}

/** Leaves the generator by its logo, as a user does, for the platform home. */
async function homeByLogo(page: Page) {
  await page.getByTitle("返回 Orvane AI 平台").click();
  await expect(page.getByTestId("platform-home")).toBeVisible();
  await expect(page.locator("html")).toHaveClass(/\bdark\b/);
}

/** From the home's account menu to one of its pages. */
async function menuTo(page: Page, item: string) {
  await page.getByRole("button", { name: /^账户 / }).click();
  await page.getByRole("menu", { name: "账户菜单" }).getByRole("menuitem", { name: item }).click();
}

async function logInOnGenerator(page: Page) {
  await new AccountStripRegion(page).logInWithSms(PHONE);
  await expect(page.getByTestId("account-balance")).toBeVisible();
}

/**
 * Types into every field of an open panel and reads it: the typed text against its field (computed
 * colours), the field's native look, and every text of the panel as it shows on the screen.
 */
async function expectReadable(page: Page, panel: Locator, look: Look, typed: Record<string, string>) {
  await expect(panel).toBeVisible();
  // A field is named by its placeholder or its label.
  for (const [placeholder, text] of Object.entries(typed)) {
    const field = panel
      .getByPlaceholder(placeholder, { exact: true })
      .or(panel.getByLabel(placeholder, { exact: true }));
    await field.fill(text);
    const reading = await readField(field);
    expect(reading.ratio, `"${placeholder}" typed text on its field`).toBeGreaterThanOrEqual(4.5);
    expect(reading.scheme === "dark", `"${placeholder}" native look ${reading.scheme}`).toBe(look === "dark");
    if (look === "light") expect(reading.background, `"${placeholder}" field`).toBeGreaterThan(0.5);
    else expect(reading.background, `"${placeholder}" field`).toBeLessThan(0.2);
  }
  await settled(page);
  await panel.evaluate((e) => e.setAttribute("data-under-reading", ""));
  const screen = await readScreen(page, 3, "[data-under-reading]");
  await panel.evaluate((e) => e.removeAttribute("data-under-reading"));
  expect(screen.faint).toEqual([]);
}

const LOGIN = { 请输入手机号: PHONE, 请输入验证码: "123456" };
const loginDialog = (page: Page) => page.getByRole("dialog", { name: "登录 / 注册" });

for (const theme of ["dark", "system"]) {
  test(`the home's login dialog after the generator in the ${theme} theme is light with readable typed text`, async ({
    page,
    storage,
  }) => {
    await darkGenerator(page, storage, theme);
    await homeByLogo(page);
    await page.getByRole("banner").getByRole("button", { name: "登录", exact: true }).click();
    await expectReadable(page, loginDialog(page), "light", LOGIN);
  });
}

test("the home after the generator in the dark theme looks as it does when opened first", async ({
  page,
  storage,
}) => {
  // Every colour of the home, keyed by element, with the carousel held on its first slide.
  const look = async () => {
    await page.getByRole("button", { name: /^账户 / }).click();
    await page.getByPlaceholder("搜索工具").fill("Orvane");
    const firstSlide = page.getByRole("button", { name: "Orvane 图片转代码", exact: true });
    await firstSlide.click();
    await expect(firstSlide).toHaveAttribute("aria-pressed", "true");
    return page.getByTestId("platform-home").evaluate((home) =>
      [home, ...home.querySelectorAll("*")].map((e) => {
        const s = getComputedStyle(e);
        return `${e.tagName} ${s.color} ${s.backgroundColor} ${s.borderTopColor} ${s.colorScheme}`;
      }),
    );
  };
  await storage.seed({ setting: TEST_SETTINGS, "app-theme": JSON.stringify("dark") });
  await page.emulateMedia({ colorScheme: "light" });
  await page.goto(paths.home);
  await expect(page.getByTestId("platform-home")).toBeVisible();
  const first = await look();

  await page.goto(paths.generator);
  await expect(page.locator("html")).toHaveClass(/\bdark\b/);
  await homeByLogo(page);
  const after = await look();
  expect(after.length).toBe(first.length);
  expect(after.flatMap((line, i) => (line === first[i] ? [] : [`${first[i]} → ${line}`]))).toEqual([]);
});

test("the home's search field and its recharge dialog after the generator in the dark theme are light", async ({
  page,
  storage,
  platform,
}) => {
  await platform.seed({ phone: PHONE, balance: 50 });
  await darkGenerator(page, storage);
  await logInOnGenerator(page);
  await homeByLogo(page);
  // The field alone: the header's small grey words are the home's own colours, light or dark.
  const search = page
    .getByRole("banner")
    .locator("label")
    .filter({ has: page.getByPlaceholder("搜索工具") });
  await expectReadable(page, search, "light", { 搜索工具: "图片" });

  await page.getByRole("banner").getByRole("button", { name: "充值", exact: true }).click();
  const recharge = page.getByRole("dialog", { name: "充值中心" });
  await expect(recharge.getByRole("button", { name: /基础月卡/ })).toBeVisible();
  await expectReadable(page, recharge, "light", {});
  await recharge.getByRole("button", { name: /基础月卡/ }).click();
  await expect(recharge.getByRole("img", { name: "微信支付二维码" })).toBeVisible();
  await expectReadable(page, recharge, "light", {});
});

test("the generator's own login and recharge dialogs are dark and readable", async ({
  page,
  storage,
  platform,
}) => {
  await platform.seed({ phone: PHONE, balance: 50 });
  await darkGenerator(page, storage);
  await page.getByRole("button", { name: "登录", exact: true }).click();
  await expectReadable(page, loginDialog(page), "dark", LOGIN);
  await page.keyboard.press("Escape");
  await expect(loginDialog(page)).toBeHidden();

  await logInOnGenerator(page);
  await page.getByRole("button", { name: "充值", exact: true }).click();
  const recharge = page.getByRole("dialog", { name: "充值中心" });
  await expect(recharge.getByRole("button", { name: /基础月卡/ })).toBeVisible();
  await expectReadable(page, recharge, "dark", {});
});

// The pages with a dark look of their own: their fields and their header's login dialog follow it.
const DARK_PAGES: Array<[item: string, heading: string, fields: Record<string, string>]> = [
  ["设置", "设置", { "OpenAI Base URL": "https://proxy.example.test/v1", "OpenAI API 密钥": "sk-typed" }],
  ["帮助中心", "常见问题", {}],
];
for (const [item, heading, fields] of DARK_PAGES) {
  test(`the ${item} page after the generator in the dark theme: its fields and login dialog are dark and readable`, async ({
    page,
    storage,
  }) => {
    await darkGenerator(page, storage);
    await homeByLogo(page);
    await menuTo(page, item);
    await expect(page.getByRole("heading", { name: heading })).toBeVisible();
    await expectReadable(page, page.getByRole("main"), "dark", fields);
    await page.getByRole("banner").getByRole("button", { name: "登录", exact: true }).click();
    await expectReadable(page, loginDialog(page), "dark", LOGIN);
  });
}

test("the account centre's dialogs after the generator in the dark theme are dark and readable", async ({
  page,
  storage,
  platform,
}) => {
  await platform.seed({ phone: PHONE, balance: 50 });
  await darkGenerator(page, storage);
  await logInOnGenerator(page);
  await homeByLogo(page);
  await menuTo(page, "个人中心");
  await expect(page.getByRole("region", { name: "账户" })).toBeVisible();

  const dialogs: Array<[row: string, title: string, typed: Record<string, string>, close: string]> = [
    [
      "发票申请",
      "发票申请",
      {
        "个人 / 企业名称": "测试公司",
        统一社会信用代码: "91310000MA1K",
        电子发票发送到此邮箱: "a@example.test",
      },
      "取消",
    ],
    ["换绑手机号", "换绑手机号", { "11 位手机号": "13900001111", "6 位验证码": "654321" }, "取消"],
    ["账号注销", "注销账号", { "6 位验证码": "112233" }, "暂不注销"],
  ];
  for (const [row, title, typed, close] of dialogs) {
    await page.getByRole("button", { name: new RegExp(`^${row}`) }).click();
    const dialog = page.getByRole("dialog", { name: title });
    await expectReadable(page, dialog, "dark", typed);
    await dialog.getByRole("button", { name: close }).click();
    await expect(dialog).toBeHidden();
  }
});

test("the console opened after the generator in the dark theme is light: its login and a field of its panel", async ({
  page,
  storage,
}) => {
  await darkGenerator(page, storage);
  // Its own entry page: the class the generator set does not come along.
  await page.goto("/console.html");
  await expect(page.getByRole("status")).toHaveText(/已从云端加载最新配置|加载失败/);
  const canvas = page.getByTestId("canvas");
  await canvas.getByRole("heading", { level: 1 }).first().click();
  await expectReadable(page, page.getByRole("region", { name: "属性面板" }), "light", {
    "Banner 标题": "新的标题",
  });
  await canvas.getByRole("button", { name: "登录", exact: true }).click();
  await expectReadable(page, loginDialog(page), "light", LOGIN);
});
