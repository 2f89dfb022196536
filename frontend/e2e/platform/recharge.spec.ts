import type { Page } from "@playwright/test";
import { expect, test, type AccountStripRegion, type PlatformControl } from "../fixtures";
import { QR_PICTURE } from "./accountSteps";

const PHONE = "13700001234";

async function latestOrder(platform: PlatformControl) {
  const [order] = await platform.orders(PHONE);
  expect(order).toBeTruthy();
  return order as { order_no: string; code_url: string; channel: string };
}

async function openRecharge(page: Page, accountStrip: AccountStripRegion, qrRequests: string[] = []) {
  // The public QR-code service is never reached from tests.
  await page.route("https://api.qrserver.com/**", (route) => {
    qrRequests.push(route.request().url());
    return route.fulfill({ status: 200, contentType: "image/png", body: QR_PICTURE });
  });
  await page.goto("/help");
  await accountStrip.logInWithSms(PHONE);
  await expect(page.locator("header").getByText("0 点")).toBeVisible();
  await page.getByRole("banner").getByRole("button", { name: "充值" }).click();
  return page.getByRole("dialog", { name: "充值中心" });
}

// The open dialog hides the page from the accessibility tree, so the strip is found by its tag.
const strip = (page: Page) => page.locator("header");

test("a payment made while the code is shown refreshes the strip", async ({
  page,
  platform,
  accountStrip,
}) => {
  const qrRequests: string[] = [];
  const dialog = await openRecharge(page, accountStrip, qrRequests);

  await expect(dialog.getByRole("button", { name: /基础月卡/ })).toContainText("¥98");
  await dialog.getByRole("button", { name: "抖音支付" }).click();
  await dialog.getByRole("button", { name: /基础月卡/ }).click();
  const code = dialog.getByRole("img", { name: "抖音支付二维码" });
  await expect(code).toBeVisible();
  await expect(dialog.getByText("请使用抖音扫码支付")).toBeVisible();

  const order = await latestOrder(platform);
  expect(order.channel).toBe("douyin");
  const qr = new URL(qrRequests.at(-1)!);
  expect(qr.pathname).toBe("/v1/create-qr-code/");
  expect(qr.searchParams.get("size")).toBe("300x300");
  expect(qr.searchParams.get("data")).toBe(order.code_url);

  await platform.payOrder(order.order_no);
  await expect(strip(page).getByText("98 点")).toBeVisible();
  await expect(strip(page).getByText("月卡会员")).toBeVisible();
  await expect(strip(page).getByText(/免费剩/)).toHaveCount(0);
  // Back on the packages; the dialog stays open.
  await expect(dialog.getByRole("button", { name: /点数充值/ })).toBeEnabled();
  await expect(code).toHaveCount(0);
});

test("a payment made while the dialog is closed still refreshes the strip", async ({
  page,
  platform,
  accountStrip,
}) => {
  const dialog = await openRecharge(page, accountStrip);
  await dialog.getByRole("button", { name: /点数充值/ }).click();
  await expect(dialog.getByRole("img", { name: "微信支付二维码" })).toBeVisible();
  await dialog.getByRole("button", { name: "关闭" }).click();
  await expect(dialog).toBeHidden();

  await platform.payOrder((await latestOrder(platform)).order_no);
  await expect(strip(page).getByText("100 点")).toBeVisible();
});

test("a refused order shows the service's message in the dialog", async ({
  page,
  platform,
  accountStrip,
}) => {
  const dialog = await openRecharge(page, accountStrip);
  await platform.fault({
    path: "/api/pay/order",
    method: "POST",
    status: 503,
    detail: "支付通道维护中",
    times: 1,
  });
  await dialog.getByRole("button", { name: /旗舰月卡/ }).click();
  await expect(dialog.getByRole("alert")).toHaveText("支付通道维护中");
  await expect(dialog.getByRole("button", { name: /旗舰月卡/ })).toBeEnabled();
});
