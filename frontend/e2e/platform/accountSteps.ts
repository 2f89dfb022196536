import type { Page } from "@playwright/test";
import { expect } from "../fixtures";

/** Logs in through the strip's dialog with the development code the service shows. */
export async function logInWithSms(page: Page, phone: string) {
  await page.getByRole("button", { name: "登录", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "登录 / 注册" });
  await dialog.getByPlaceholder("请输入手机号").fill(phone);
  await dialog.getByRole("button", { name: "发送验证码" }).click();
  const notice = dialog.getByText(/开发模式验证码：/);
  await expect(notice).toBeVisible();
  const code = /开发模式验证码：(\w+)/.exec((await notice.textContent()) ?? "")?.[1];
  expect(code).toBeTruthy();
  await dialog.getByPlaceholder("请输入验证码").fill(code!);
  await dialog.getByRole("button", { name: "登录 / 注册" }).click();
  await expect(dialog).toBeHidden();
}
