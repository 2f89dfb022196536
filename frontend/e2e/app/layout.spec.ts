import type { Page } from "@playwright/test";
import { paths } from "../../src/shared/paths";
import {
  AccountStripRegion,
  afterFrames,
  expect,
  GeneratorRegion,
  settled,
  test,
  TEST_SETTINGS,
  type BackendControl,
  type PlatformControl,
  type StorageSeed,
} from "../fixtures";
import { readLayout } from "./layoutReading";

/**
 * The window at its first size, at its smallest, and both under a desktop text scale, which lays
 * the page out as a narrower window: 1440 × 900 at 1.25 and 1.5, 1024 × 700 at 1.25.
 */
const SIZES = [
  { width: 1440, height: 900 },
  { width: 1152, height: 720 },
  { width: 1024, height: 700 },
  { width: 960, height: 600 },
  { width: 819, height: 560 },
] as const;

const PHONE = "13700005678";

interface Fixtures {
  page: Page;
  storage: StorageSeed;
  platform: PlatformControl;
  backend: BackendControl;
}

/** One screen of a state: what to do before reading it (nothing for the state as reached). */
type View = [label: string, show?: (page: Page) => Promise<unknown>];

interface State {
  name: string;
  reach: (f: Fixtures) => Promise<unknown>;
  /** More screens of the state, read at every size after the state as reached. */
  views?: View[];
  needs?: "backend";
}

async function logIn(page: Page, platform: PlatformControl, fields: Record<string, unknown> = {}) {
  await platform.seed({ phone: PHONE, balance: 120, free_quota_total: 3, free_used_total: 1, ...fields });
  await new AccountStripRegion(page).logInWithSms(PHONE);
}

const tool = (n: number) => ({
  id: `tool-${n}`,
  name: n === 1 ? "Orvane 图片转代码" : `图像工具 ${n}`,
  description: "把设计稿截图、录屏视频或文字描述直接变成可运行的生产级代码，一次生成多个方案对比挑选。",
  features: ["截图生成", "视频生成", "文字描述生成", "多方案对比", "点击改图"],
  icon: "image",
  iconColor: "#197BEB",
  path: paths.generator,
  status: n === 14 ? "coming-soon" : "online",
  priceNote: "图片按方案扣点 · 视频 10 点/次",
  sort: n,
});

/** Fourteen tools, ten of them pinned, so the sidebar's lists are long. */
async function longToolList(platform: PlatformControl, storage: StorageSeed) {
  const { token } = await platform.seed({ phone: "13800000000" });
  const answer = await fetch(`${platform.url}/api/platform/config`, {
    method: "PUT",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    body: JSON.stringify({ config: { tools: Array.from({ length: 14 }, (_, i) => tool(i + 1)) } }),
  });
  expect(answer.status).toBe(200);
  await storage.seed({ "tessel-my-tools": Array.from({ length: 10 }, (_, i) => `tool-${i + 1}`) });
}

/** Each slide of the carousel, chosen by its side card (the pointer on it holds the timer). */
const SLIDES: View[] = [1, 2, 3].map((n) => [
  `slide ${n}`,
  async (page: Page) => {
    await page
      .getByRole("region", { name: "产品轮播" })
      .locator("[aria-pressed]")
      .nth(n - 1)
      .click();
    await expect(page.locator(`[data-slide="${n}"]`)).toBeVisible();
  },
]);

const menu = (page: Page) => page.getByRole("button", { name: /^账户 / }).click();
const loginDialog = (page: Page) => page.getByRole("dialog", { name: "登录 / 注册" });
const recharge = (page: Page) => page.getByRole("dialog", { name: "充值中心" });
const row = (page: Page, label: string) => page.getByRole("button", { name: new RegExp(`^${label}`) });

async function openRecharge(page: Page, platform: PlatformControl) {
  await page.goto(paths.home);
  await logIn(page, platform);
  await page.getByRole("banner").getByRole("button", { name: "充值", exact: true }).click();
  await expect(recharge(page).getByRole("button", { name: /点数充值/ })).toBeVisible();
}

async function profile(page: Page, platform: PlatformControl) {
  const account = await platform.seed({
    phone: PHONE,
    balance: 120,
    is_vip: true,
    wechat_bound: true,
    transactions: [
      { type: "recharge", amount: 100, remark: "充值 100 点", created_at: "2026-02-03T10:20:30Z" },
      {
        type: "consume",
        amount: -10,
        remark: "生成网页 · 两个方案 · 图片转代码",
        created_at: "2026-02-04T11:21:31Z",
      },
    ],
  });
  const auth = { Authorization: `Bearer ${account.token}`, "Content-Type": "application/json" };
  const order = await fetch(`${platform.url}/api/pay/order`, {
    method: "POST",
    headers: auth,
    body: JSON.stringify({ package: "vip98", channel: "wechat" }),
  }).then((r) => r.json() as Promise<{ order_no: string }>);
  await platform.payOrder(order.order_no);
  await fetch(`${platform.url}/api/user/invoice`, {
    method: "POST",
    headers: auth,
    body: JSON.stringify({
      title: "维墨科技有限公司",
      tax_no: "91310000MA1K",
      email: "billing@example.test",
    }),
  });
  await page.goto(paths.profile);
  await new AccountStripRegion(page).logInWithSms(PHONE);
  await expect(page.getByRole("region", { name: "发票记录" })).toBeVisible();
}

async function generated(page: Page, storage: StorageSeed, backend: BackendControl) {
  await storage.seed({ setting: TEST_SETTINGS });
  await page.goto(paths.settings);
  await page.locator("#openai-api-key").fill("sk-e2e");
  await expect
    .poll(() => page.evaluate(() => JSON.parse(localStorage.getItem("setting") ?? "{}").openAiApiKey))
    .toMatch(/^enc:v1:/);
  const generator = new GeneratorRegion(page);
  await generator.open();
  await backend.queueScenario({ preset: "two-options" });
  await generator.generateFromText("A landing page for a bakery");
  await expect(generator.phase()).toHaveAttribute("data-app-state", "CODE_READY");
}

/** The narrow window's other pane, where the page offers the switch. */
const CHAT_PANE: View = [
  "chat pane",
  async (page) => {
    const chat = page.getByRole("group", { name: "窗格" }).getByRole("button", { name: "Chat" });
    if (await chat.isVisible()) await chat.click();
  },
];

const STATES: State[] = [
  { name: "the home logged out", reach: ({ page }) => page.goto(paths.home), views: SLIDES },
  {
    name: "the home logged in with its account menu open",
    reach: async ({ page, platform }) => {
      await page.goto(paths.home);
      await logIn(page, platform);
      await expect(page.getByRole("banner").getByText("120")).toBeVisible();
      await menu(page);
    },
    views: SLIDES,
  },
  {
    name: "the home logged out with its account menu open",
    reach: async ({ page }) => {
      await page.goto(paths.home);
      await menu(page);
    },
  },
  {
    name: "the home with a long tool list and the add list open",
    reach: async ({ page, platform, storage }) => {
      await longToolList(platform, storage);
      await page.goto(paths.home);
      await expect(page.getByTestId("tool-count")).toHaveText("14");
      await page.getByRole("button", { name: "添加工具", exact: true }).first().click();
      await expect(page.getByRole("list", { name: "添加工具列表" })).toBeVisible();
    },
    views: [["searched", (page) => page.getByPlaceholder("搜索工具").fill("图像工具 1")]],
  },
  {
    name: "the login dialog",
    reach: async ({ page }) => {
      await page.goto(paths.home);
      await page.getByRole("banner").getByRole("button", { name: "登录", exact: true }).click();
      await loginDialog(page).getByRole("button", { name: "登录 / 注册" }).click();
      await expect(loginDialog(page).getByRole("alert")).toHaveText("请输入验证码");
    },
    views: [
      [
        "code sent",
        async (page) => {
          await loginDialog(page).getByPlaceholder("请输入手机号").fill(PHONE);
          await loginDialog(page).getByRole("button", { name: "发送验证码" }).click();
          await expect(loginDialog(page).getByTestId("dev-code-notice")).toBeVisible();
        },
      ],
    ],
  },
  {
    name: "the recharge dialog",
    reach: ({ page, platform }) => openRecharge(page, platform),
    views: [
      [
        "wechat code",
        async (page) => {
          await recharge(page)
            .getByRole("button", { name: /基础月卡/ })
            .click();
          await expect(recharge(page).getByRole("img", { name: "微信支付二维码" })).toBeVisible();
        },
      ],
      [
        "alipay code",
        async (page) => {
          await recharge(page).getByRole("button", { name: "← 返回重新选择" }).click();
          await recharge(page).getByRole("button", { name: "支付宝" }).click();
          await recharge(page)
            .getByRole("button", { name: /旗舰月卡/ })
            .click();
          await expect(
            recharge(page).getByRole("button", { name: "在浏览器中打开支付宝支付页" }),
          ).toBeVisible();
        },
      ],
    ],
  },
  {
    name: "the recharge dialog with a refused order",
    reach: async ({ page, platform }) => {
      await openRecharge(page, platform);
      await platform.fault({
        path: "/api/pay/order",
        status: 400,
        detail: "该支付方式暂不可用，请选择其他支付方式",
      });
      await recharge(page)
        .getByRole("button", { name: /点数充值/ })
        .click();
      await expect(recharge(page).getByRole("alert")).toBeVisible();
    },
  },
  { name: "the account centre logged out", reach: ({ page }) => page.goto(paths.profile) },
  {
    name: "the account centre",
    reach: async ({ page, platform }) => {
      await profile(page, platform);
      // A message on the page: a refused invoice request.
      await row(page, "发票申请").click();
      await page.getByRole("dialog", { name: "发票申请" }).getByRole("button", { name: "提交申请" }).click();
      await page.getByRole("dialog", { name: "发票申请" }).getByRole("button", { name: "取消" }).click();
      await expect(page.getByText("请填写发票抬头和邮箱")).toBeVisible();
    },
  },
  {
    name: "the account centre's invoice dialog",
    reach: async ({ page, platform }) => {
      await profile(page, platform);
      await row(page, "发票申请").click();
    },
  },
  {
    name: "the account centre's phone dialog with a code sent",
    reach: async ({ page, platform }) => {
      await profile(page, platform);
      await row(page, "换绑手机号").click();
      const dialog = page.getByRole("dialog", { name: "换绑手机号" });
      await dialog.getByPlaceholder("11 位手机号").fill("13900001111");
      await dialog.getByRole("button", { name: "发送验证码" }).click();
      await expect(dialog.getByRole("button", { name: /^\d+s$/ })).toBeVisible();
    },
  },
  {
    name: "the account centre's deactivation dialog asking to give up the balance",
    reach: async ({ page, platform }) => {
      await profile(page, platform);
      await row(page, "账号注销").click();
      const dialog = page.getByRole("dialog", { name: "注销账号" });
      await platform.fault({
        path: "/api/user/deactivate",
        status: 409,
        detail: "账户仍有余额 218 点，确认放弃后才能注销",
      });
      await dialog.getByPlaceholder("6 位验证码").fill("123456");
      await dialog.getByRole("button", { name: "确认注销" }).click();
      await expect(dialog.getByRole("button", { name: "放弃权益并注销" })).toBeVisible();
    },
  },
  ...(["faq", "terms", "privacy", "contact"] as const).map((tab): State => ({
    name: `the help tab ${tab}`,
    reach: ({ page }) => page.goto(`${paths.help}?tab=${tab}`),
  })),
  {
    name: "the help centre logged in",
    reach: async ({ page, platform }) => {
      await page.goto(paths.help);
      await logIn(page, platform);
      await expect(page.getByTestId("account-balance")).toHaveText("120 点");
    },
  },
  { name: "the settings page", reach: ({ page }) => page.goto(paths.settings) },
  {
    name: "the consent dialog",
    reach: async ({ page }) => {
      await page.goto(paths.generator);
      await expect(page.getByRole("alertdialog", { name: /欢迎使用/ })).toBeVisible();
    },
  },
  {
    name: "the generator's start screen",
    reach: async ({ page, storage }) => {
      await storage.seed({ setting: TEST_SETTINGS });
      await page.goto(paths.generator);
      await expect(new GeneratorRegion(page).phase()).toHaveAttribute("data-app-state", "INITIAL");
    },
    views: ["网址截图", "文字描述", "导入代码"].map((tab): View => [
      tab,
      (page) => page.getByRole("tab", { name: tab }).click(),
    ]),
  },
  {
    name: "the generator's start screen logged in, with its settings view",
    reach: async ({ page, storage, platform }) => {
      await storage.seed({ setting: TEST_SETTINGS });
      await page.goto(paths.generator);
      await logIn(page, platform, { is_vip: true });
      await expect(page.getByTestId("account-balance")).toHaveText("120 点");
    },
    views: [["settings", (page) => page.getByRole("button", { name: "设置", exact: true }).click()]],
  },
  {
    name: "the design-system dialog",
    reach: async ({ page, storage }) => {
      await storage.seed({ setting: TEST_SETTINGS });
      const generator = new GeneratorRegion(page);
      await generator.open();
      await generator.openDescriptionTab();
      await generator.addDesignSystemSelect().click();
      await page.getByRole("option", { name: "+ 新建设计系统…" }).click();
      await expect(page.getByRole("dialog", { name: "设计系统" }).getByLabel(/名称/)).toHaveValue(
        /Design system/,
      );
    },
    needs: "backend",
  },
  {
    name: "the generator's result",
    reach: ({ page, storage, backend }) => generated(page, storage, backend),
    views: [
      CHAT_PANE,
      ["versions", (page) => page.getByRole("button", { name: "版本", exact: true }).click()],
      ["code", (page) => page.getByRole("tab", { name: "代码" }).click()],
    ],
    needs: "backend",
  },
];

/** Reads every screen of a state at every size; the figures go to the report, the faults fail. */
async function readAtEverySize(page: Page, views: View[]) {
  const faults: string[] = [];
  const counts: string[] = [];
  for (const [label, show] of [["as reached"] as View, ...views]) {
    if (show) await show(page);
    for (const size of SIZES) {
      await page.setViewportSize(size);
      await afterFrames(page);
      await settled(page);
      const found = await readLayout(page);
      counts.push(`${label} ${size.width}×${size.height}: ${found.length}`);
      faults.push(...found.map((f) => `${label} at ${size.width}×${size.height}: ${f}`));
    }
    // Back to the first size, laid out as such, before the next screen is shown.
    await page.setViewportSize(SIZES[0]);
    await afterFrames(page);
  }
  await test
    .info()
    .attach("layout", { body: [...counts, "", ...faults].join("\n"), contentType: "text/plain" });
  expect(faults).toEqual([]);
}

for (const state of STATES) {
  const title = `${state.name}: labels keep one line, nothing is cut or runs off sideways, at every size`;
  if (state.needs === "backend") {
    test(title, async ({ page, storage, platform, backend }) => {
      await state.reach({ page, storage, platform, backend });
      await readAtEverySize(page, state.views ?? []);
    });
  } else {
    test(title, async ({ page, storage, platform }) => {
      await state.reach({ page, storage, platform, backend: undefined as never });
      await readAtEverySize(page, state.views ?? []);
    });
  }
}
