import { expect, type Locator, type Page } from "@playwright/test";

/** The generator page: the description, the generate and cancel buttons, the phase and the options. */
export class GeneratorRegion {
  constructor(private readonly page: Page) {}

  open(): Promise<unknown> {
    return this.page.goto("/tools/pictoloom");
  }

  /**
   * Types a description and starts a text create: from the start screen's description tab while
   * nothing is made yet, else from the bare controls.
   */
  async generateFromText(text: string): Promise<void> {
    await expect(this.phase()).toBeVisible();
    if ((await this.phase().textContent()) === "INITIAL") {
      await this.page.getByRole("tab", { name: "文字描述" }).click();
      await this.page.getByLabel("界面描述").fill(text);
    } else {
      await this.page.getByLabel("描述", { exact: true }).fill(text);
    }
    await this.page.getByRole("button", { name: "生成", exact: true }).click();
  }

  cancel(): Promise<void> {
    return this.page.getByRole("button", { name: "取消全部生成" }).click();
  }

  /** The phase of the workspace, as the page shows it. */
  phase(): Locator {
    return this.page.getByTestId("app-state");
  }

  /** Option n, counted from 1 as the page labels them. */
  option(n: number): Locator {
    return this.page.getByRole("listitem", { name: `方案 ${n}` });
  }

  code(n: number): Locator {
    return this.option(n).getByTestId("variant-code");
  }

  status(n: number): Locator {
    return this.option(n).getByTestId("variant-status");
  }

  /** The start screen's description tab, which shows the full design-system select. */
  openDescriptionTab(): Promise<void> {
    return this.page.getByRole("tab", { name: "文字描述" }).click();
  }

  /** The design-system select in its full form without a selection. */
  addDesignSystemSelect(): Locator {
    return this.page.getByRole("combobox", { name: /添加设计系统/ }).first();
  }

  /** The generic failure toasts of generation sessions. */
  generationErrors(): Locator {
    return this.page.getByText(/Error generating code/);
  }

  async expectCancelled(): Promise<void> {
    await expect(this.page.getByText("Code generation cancelled")).toBeVisible();
  }
}
