import { expect, test } from "../fixtures";
import { PLATFORM_REQUEST_TIMEOUT_MS, PLATFORM_TIMEOUT_MESSAGE } from "../../src/shared/account/timeLimit";

test("a service that takes the requests and never answers gives the login dialog back at the time limit", async ({
  page,
  platform,
  accountStrip,
}) => {
  // The page's clock runs as usual until the test moves it on past the limit.
  await page.clock.install();
  await page.goto("/help");
  await page.getByRole("button", { name: "登录", exact: true }).click();
  const dialog = accountStrip.loginDialog();
  const phone = "13912345678";
  await dialog.getByPlaceholder("请输入手机号").fill(phone);

  const heldUntilTheLimit = async (path: string, button: string, busy: string) => {
    const before = (await platform.log()).at(-1)?.seq ?? 0;
    await platform.fault({ path, method: "POST", hang: true });
    await dialog.getByRole("button", { name: button }).click();
    await expect(dialog.getByRole("button", { name: busy })).toBeDisabled();
    await expect
      .poll(async () => (await platform.log({ path, method: "POST", since: before })).length)
      .toBe(1);
    await page.clock.runFor(PLATFORM_REQUEST_TIMEOUT_MS);
    await expect(dialog.getByRole("alert")).toHaveText(PLATFORM_TIMEOUT_MESSAGE);
    await expect(dialog.getByRole("button", { name: button })).toBeEnabled();
    await platform.clearFaults();
  };

  await heldUntilTheLimit("/api/auth/sms", "发送验证码", "发送中...");
  await dialog.getByRole("button", { name: "发送验证码" }).click();
  await expect(dialog.getByRole("button", { name: "60s" })).toBeDisabled();
  await expect(dialog.getByRole("alert")).toHaveCount(0);
  await dialog.getByPlaceholder("请输入验证码").fill(await platform.lastSmsCode(phone));

  await heldUntilTheLimit("/api/auth/login/sms", "登录 / 注册", "登录中...");
  await dialog.getByRole("button", { name: "登录 / 注册" }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByRole("banner").getByText("0 点")).toBeVisible();
});
