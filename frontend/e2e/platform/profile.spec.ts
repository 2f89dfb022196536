import { readFile } from "node:fs/promises";
import type { Page } from "@playwright/test";
import { AccountStripRegion, expect, test, type PlatformControl } from "../fixtures";
import { PLATFORM_URL } from "../fixtures/paths";

const PHONE = "13600001234";

async function seedAndLogIn(page: Page, platform: PlatformControl, fields: Record<string, unknown> = {}) {
  const account = await platform.seed({
    phone: PHONE,
    balance: 120,
    transactions: [
      { type: "recharge", amount: 100, remark: "充值 100 点", created_at: "2026-02-03T10:20:30Z" },
      { type: "consume", amount: -10, remark: "生成网页", created_at: "2026-02-04T11:21:31Z" },
    ],
    ...fields,
  });
  await page.goto("/profile");
  await expect(page.getByText("尚未登录")).toBeVisible();
  await new AccountStripRegion(page).logInWithSms(PHONE);
  await expect(page.getByRole("region", { name: "账户" }).getByText("136****1234")).toBeVisible();
  return account;
}

/** The last code the service sent to a phone, read from the page's own success line. */
async function sentCode(page: Page): Promise<string> {
  const line = page.getByText(/验证码已发送（开发模式：\d+）/);
  await expect(line).toBeVisible();
  return /开发模式：(\d+)/.exec((await line.textContent()) ?? "")![1];
}

const row = (page: Page, label: string) => page.getByRole("button", { name: new RegExp(`^${label}`) });

test("the account, its bills and an invoice for a paid order", async ({ page, platform }) => {
  const account = await seedAndLogIn(page, platform);
  const bills = page.getByRole("region", { name: "账单明细" });
  await expect(bills.getByText("-10")).toBeVisible();
  await expect(bills.getByText("+100")).toBeVisible();
  await expect(bills.getByText("2026-02-04 11:21")).toBeVisible();
  await expect(page.getByRole("region", { name: "发票记录" })).toHaveCount(0);

  // Something to invoice: one paid order.
  const order = await fetch(`${PLATFORM_URL}/api/pay/order`, {
    method: "POST",
    headers: { Authorization: `Bearer ${account.token}`, "Content-Type": "application/json" },
    body: JSON.stringify({ package: "vip98", channel: "wechat" }),
  }).then((r) => r.json() as Promise<{ order_no: string }>);
  await platform.payOrder(order.order_no);

  await row(page, "发票申请").click();
  const dialog = page.getByRole("dialog", { name: "发票申请" });
  await dialog.getByPlaceholder("个人 / 企业名称").fill("测试公司");
  await dialog.getByPlaceholder("电子发票发送到此邮箱").fill("billing@example.test");
  await dialog.getByRole("button", { name: "提交申请" }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByRole("status")).toContainText(/发票申请已提交/);
  const invoices = page.getByRole("region", { name: "发票记录" });
  await expect(invoices.getByText("测试公司（¥98.00）")).toBeVisible();
  await expect(invoices.getByText("待处理")).toBeVisible();
});

test("a phone change needs a code sent to the new phone", async ({ page, platform }) => {
  await seedAndLogIn(page, platform);
  await row(page, "换绑手机号").click();
  const dialog = page.getByRole("dialog", { name: "换绑手机号" });
  const phone = dialog.getByPlaceholder("11 位手机号");
  await phone.fill("13600005678");
  await dialog.getByRole("button", { name: "发送验证码" }).click();
  const code = await sentCode(page);
  await expect(dialog.getByRole("button", { name: /^\d+s$/ })).toBeDisabled();

  // The code went to 5678; the service refuses it for another phone, and the page says why.
  await phone.fill("13600009999");
  await dialog.getByPlaceholder("6 位验证码").fill(code);
  await dialog.getByRole("button", { name: "确认换绑" }).click();
  // The page's message line sits behind the dialog's layer, out of the accessibility tree.
  await expect(page.locator("[role=alert]")).not.toHaveText("");
  await expect(dialog).toBeVisible();
  const refusal = (await platform.log({ path: "/api/user/phone/change" })).at(-1);
  expect(refusal?.status).toBeGreaterThanOrEqual(400);

  await phone.fill("13600005678");
  await dialog.getByRole("button", { name: "确认换绑" }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByRole("status")).toContainText("手机号已更换");
  await expect(page.getByRole("banner").getByTitle("个人中心")).toHaveText("5678");
  await expect(page.getByRole("region", { name: "账户" }).getByText("136****5678")).toBeVisible();
});

test("the data export is a JSON file of the account", async ({ page, platform }) => {
  await seedAndLogIn(page, platform);
  const download = page.waitForEvent("download");
  await row(page, "数据导出").click();
  const file = await download;
  expect(file.suggestedFilename()).toMatch(/^orvane-user-[\w-]+-\d{13}\.json$/);
  const data = JSON.parse(await readFile((await file.path())!, "utf8"));
  expect(data.account.balance).toBe(120);
  expect(data.transactions.map((t: { amount: number }) => t.amount).sort()).toEqual([-10, 100]);
  expect(Array.isArray(data.orders)).toBe(true);
  await expect(page.getByRole("status")).toContainText("数据已导出（含账户/账单/订单）");
});

test("deactivating an account with a balance takes two confirmations and ends the session", async ({
  page,
  platform,
}) => {
  const account = await seedAndLogIn(page, platform);
  // The login's code was sent moments ago; the service sends another to the same phone after 60 s.
  await platform.advanceClock(61);
  await row(page, "账号注销").click();
  const dialog = page.getByRole("dialog", { name: "注销账号" });
  await dialog.getByRole("button", { name: "发送验证码" }).click();
  const code = await sentCode(page);
  await dialog.getByPlaceholder("6 位验证码").fill(code);
  await dialog.getByRole("button", { name: "确认注销" }).click();
  await expect(dialog.getByText("你的账户仍有余额或有效会员权益，注销后将被自动放弃。")).toBeVisible();
  await dialog.getByRole("button", { name: "放弃权益并注销" }).click();

  await expect(page).toHaveURL(/\/$/);
  expect(
    await page.evaluate(() => [localStorage.getItem("plo_token"), localStorage.getItem("plo_phone")]),
  ).toEqual([null, null]);
  const bodies = (await platform.log({ path: "/api/user/deactivate", method: "POST" })).map((r) => r.body);
  expect(bodies).toEqual([
    { code, force: false },
    { code, force: true },
  ]);
  const old = await fetch(`${PLATFORM_URL}/api/user/status`, {
    headers: { Authorization: `Bearer ${account.token}` },
  });
  expect(old.status).toBe(401);
});

test("logging out in the header hides the account at once", async ({ page, platform }) => {
  await seedAndLogIn(page, platform);
  await expect(page.getByRole("region", { name: "账单明细" }).getByText("-10")).toBeVisible();
  await page.getByRole("banner").getByRole("button", { name: "退出" }).click();
  await expect(page.getByText("尚未登录")).toBeVisible();
  await expect(page.getByText("-10")).toHaveCount(0);
  await expect(page.getByText("136****1234")).toHaveCount(0);
});
