import type { Locator, Page } from "@playwright/test";
import jsQR from "jsqr";
import { PNG } from "pngjs";
import { AccountStripRegion, expect, test, type PlatformControl } from "../fixtures";

const PHONE = "13700001234";

async function latestOrder(platform: PlatformControl) {
  const [order] = await platform.orders(PHONE);
  expect(order).toBeTruthy();
  return order as { order_no: string; code_url: string; channel: string };
}

/** What a phone reads from the shown picture. */
async function scan(code: Locator): Promise<string | null> {
  const src = (await code.getAttribute("src")) ?? "";
  expect(src).toMatch(/^data:image\/png;base64,/);
  const png = PNG.sync.read(Buffer.from(src.slice(src.indexOf(",") + 1), "base64"));
  return jsQR(new Uint8ClampedArray(png.data), png.width, png.height)?.data ?? null;
}

async function openRecharge(page: Page, requests: string[] = []) {
  page.on("request", (request) => requests.push(request.url()));
  await page.goto("/help");
  await new AccountStripRegion(page).logInWithSms(PHONE);
  await expect(page.locator("header").getByText("0 点")).toBeVisible();
  await page.getByRole("banner").getByRole("button", { name: "充值" }).click();
  return page.getByRole("dialog", { name: "充值中心" });
}

// The open dialog hides the page from the accessibility tree, so the strip is found by its tag.
const strip = (page: Page) => page.locator("header");

test("a payment made while the code is shown refreshes the strip", async ({ page, platform }) => {
  const requests: string[] = [];
  const dialog = await openRecharge(page, requests);

  await expect(dialog.getByRole("button", { name: /基础月卡/ })).toContainText("¥98");
  await dialog.getByRole("button", { name: "抖音支付" }).click();
  await dialog.getByRole("button", { name: /基础月卡/ }).click();
  const code = dialog.getByRole("img", { name: "抖音支付二维码" });
  await expect(code).toBeVisible();
  await expect(dialog.getByText("请使用抖音扫码支付")).toBeVisible();

  const order = await latestOrder(platform);
  expect(order.channel).toBe("douyin");
  // Drawn in the page: it scans back to the order's code, and the code went nowhere else.
  expect(await scan(code)).toBe(order.code_url);
  const origins = new Set(requests.map((url) => new URL(url).origin));
  expect([...origins].filter((o) => !o.startsWith("http://127.0.0.1") && o !== "null")).toEqual([]);

  await platform.payOrder(order.order_no);
  await expect(strip(page).getByText("98 点")).toBeVisible();
  await expect(strip(page).getByText("月卡会员")).toBeVisible();
  await expect(strip(page).getByText(/免费剩/)).toHaveCount(0);
  // Back on the packages; the dialog stays open.
  await expect(dialog.getByRole("button", { name: /点数充值/ })).toBeEnabled();
  await expect(code).toHaveCount(0);
});

test("a payment made while the dialog is closed still refreshes the strip", async ({ page, platform }) => {
  const dialog = await openRecharge(page);
  await dialog.getByRole("button", { name: /点数充值/ }).click();
  await expect(dialog.getByRole("img", { name: "微信支付二维码" })).toBeVisible();
  await dialog.getByRole("button", { name: "关闭" }).click();
  await expect(dialog).toBeHidden();

  await platform.payOrder((await latestOrder(platform)).order_no);
  await expect(strip(page).getByText("100 点")).toBeVisible();
});

test("a refused order shows the service's message in the dialog", async ({ page, platform }) => {
  const dialog = await openRecharge(page);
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

test("an order the payment side closes ends the watch and says so", async ({ page, platform }) => {
  const dialog = await openRecharge(page);
  await dialog.getByRole("button", { name: /基础月卡/ }).click();
  await expect(dialog.getByRole("img", { name: "微信支付二维码" })).toBeVisible();
  const order = await latestOrder(platform);
  await platform.endOrder(order.order_no, "closed");
  await expect(dialog.getByRole("alert")).toHaveText("订单已关闭，请重新选择");
  await expect(dialog.getByRole("img")).toHaveCount(0);
  await expect(dialog.getByRole("button", { name: /基础月卡/ })).toBeEnabled();
});
