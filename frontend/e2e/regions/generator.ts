import { expect, type Locator, type Page } from "@playwright/test";

/**
 * The generator page: the start screen, the edit panel with its option tiles and composer, the
 * preview with its code view, the versions list, and the phase the page is in.
 */
export class GeneratorRegion {
  constructor(private readonly page: Page) {}

  open(): Promise<unknown> {
    return this.page.goto("/tools/pictoloom");
  }

  /** The page root, which carries the phase in `data-app-state`. */
  phase(): Locator {
    return this.page.getByTestId("generator-page");
  }

  /**
   * Starts a text create from the start screen's description tab; with a project open, "新建"
   * first (which cancels a running generation).
   */
  async generateFromText(text: string): Promise<void> {
    await expect(this.phase()).toBeVisible();
    if ((await this.phase().getAttribute("data-app-state")) !== "INITIAL") await this.newProject();
    await this.openDescriptionTab();
    await this.page.getByLabel("界面描述").fill(text);
    await this.page.getByRole("button", { name: "生成", exact: true }).click();
  }

  async newProject(): Promise<void> {
    await this.page.getByRole("button", { name: "新建" }).click();
    await expect(this.phase()).toHaveAttribute("data-app-state", "INITIAL");
  }

  cancel(): Promise<void> {
    return this.page.getByRole("button", { name: "取消全部生成" }).click();
  }

  /** Option tile n of the edit panel, counted from 1. */
  option(n: number): Locator {
    return this.page
      .getByRole("group", { name: "方案" })
      .getByRole("button")
      .nth(n - 1);
  }

  /** The option's status as its tile carries it. */
  async expectStatus(n: number, status: "generating" | "complete" | "error"): Promise<void> {
    await expect(this.option(n)).toHaveAttribute("data-status", status);
  }

  /** Selects option n (when the tiles are there) and shows its code in the preview's code view. */
  async code(n: number): Promise<Locator> {
    const tile = this.option(n);
    if ((await this.page.getByRole("group", { name: "方案" }).count()) > 0) {
      await tile.click();
      await expect(tile).toHaveAttribute("aria-pressed", "true");
    }
    await this.page.getByRole("tab", { name: "代码" }).click();
    return this.page.getByTestId("code-editor").locator(".cm-content");
  }

  /** Back to the desktop preview from the code view. */
  async showPreview(): Promise<void> {
    await this.page.getByRole("tab", { name: "桌面预览" }).click();
  }

  /** The desktop preview's document. */
  preview() {
    return this.page.frameLocator("#preview-desktop");
  }

  instruction(): Locator {
    return this.page.getByLabel("修改说明");
  }

  /** Types an edit instruction and sends it with the send button. */
  async sendEdit(text: string): Promise<void> {
    await this.instruction().fill(text);
    await this.page.getByRole("button", { name: "Send" }).click();
  }

  /** Card of version n in the versions list (opened through "版本" when it is closed). */
  async versionCard(n: number): Promise<Locator> {
    const list = this.page.getByRole("list", { name: "版本列表" });
    if ((await list.count()) === 0)
      await this.page.getByRole("button", { name: "版本", exact: true }).click();
    return list.getByRole("listitem", { name: `版本 ${n}` });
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

  /**
   * Notes from now on every text the page adds, so that a toast that came and went while a long
   * step ran (on a busy machine a step can outlast a toast's few seconds) still counts as seen.
   */
  async noteShownTexts(): Promise<void> {
    await this.page.evaluate(() => {
      const page = window as unknown as { __e2eShown?: string[] };
      if (page.__e2eShown) return;
      const shown: string[] = (page.__e2eShown = []);
      new MutationObserver((records) => {
        for (const record of records)
          for (const node of record.addedNodes) if (node.textContent) shown.push(node.textContent);
      }).observe(document.body, { childList: true, subtree: true });
    });
  }

  /** The cancel toast, shown now or, after `noteShownTexts`, at any time since. */
  async expectCancelled(): Promise<void> {
    const text = "Code generation cancelled";
    await expect
      .poll(() =>
        this.page.evaluate(
          (wanted) =>
            document.body.innerText.includes(wanted) ||
            ((window as unknown as { __e2eShown?: string[] }).__e2eShown ?? []).some((t) =>
              t.includes(wanted),
            ),
          text,
        ),
      )
      .toBe(true);
  }
}
