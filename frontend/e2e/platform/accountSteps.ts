import type { Page } from "@playwright/test";
import { expect } from "../fixtures";

/** A 1×1 PNG that stands in for the public QR-code service's picture. */
export const QR_PICTURE = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==",
  "base64",
);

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
