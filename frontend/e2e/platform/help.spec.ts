import { expect, test } from "../fixtures";

test("the help centre opens on the tab in the address and keeps it across a reload", async ({
  page,
  platform,
}) => {
  await page.goto("/help?tab=privacy");
  const selected = page.getByRole("tab", { selected: true });
  await expect(selected).toHaveText("隐私政策");
  await expect(page.getByRole("heading", { level: 2, name: "隐私政策" })).toBeVisible();
  await expect(page.getByText("更新日期：2026-08-29 · 生效日期：2026-08-29")).toBeVisible();

  await page.getByRole("tab", { name: "用户协议" }).click();
  await expect(page.getByRole("heading", { name: "Orvane AI 管理 用户协议" })).toBeVisible();
  await expect(page.getByRole("heading", { name: "9. 法律适用与争议解决" })).toBeVisible();
  await expect(page).toHaveURL(/\/help\?tab=privacy$/);
  await page.reload();
  await expect(selected).toHaveText("隐私政策");

  // Only the page header's strip talks to the service; the page itself is static.
  const calls = (await platform.log()).map((r) => r.path);
  expect(calls.filter((path) => path !== "/api/user/status")).toEqual([]);
});

test("the FAQ keeps its open entry across tab switches; an unknown tab value opens the FAQ", async ({
  page,
}) => {
  await page.goto("/help?tab=Terms");
  await expect(page.getByRole("tab", { selected: true })).toHaveText("帮助中心");
  const first = page.getByRole("button", { name: "如何登录账号？" });
  await expect(first).toHaveAttribute("aria-expanded", "true");
  await page.getByRole("button", { name: "如何退款？" }).click();
  await expect(first).toHaveAttribute("aria-expanded", "false");
  await expect(page.getByText(/虚拟服务一经充值原则上不支持退款/)).toBeVisible();

  await page.getByRole("tab", { name: "投诉与联系" }).click();
  await expect(page.getByRole("heading", { name: "运营主体" })).toBeVisible();
  await page.getByRole("tab", { name: "帮助中心" }).click();
  await expect(page.getByRole("button", { name: "如何退款？" })).toHaveAttribute("aria-expanded", "true");
  await expect(page.getByRole("button", { name: "如何登录账号？" })).toHaveAttribute(
    "aria-expanded",
    "false",
  );

  await page.getByRole("button", { name: "如何退款？" }).click();
  await expect(page.locator("[aria-expanded=true]")).toHaveCount(0);
});
