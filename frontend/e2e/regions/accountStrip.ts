import { expect, type Locator, type Page } from "@playwright/test";

/** The account strip in the page header, with the login dialog it opens. */
export class AccountStripRegion {
  constructor(private readonly page: Page) {}

  header(): Locator {
    return this.page.getByRole("banner");
  }

  loginDialog(): Locator {
    return this.page.getByRole("dialog", { name: "登录 / 注册" });
  }

  /** Logs in through the strip's dialog with the development code the service shows. */
  async logInWithSms(phone: string): Promise<void> {
    await this.page.getByRole("button", { name: "登录", exact: true }).click();
    const dialog = this.loginDialog();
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
}
