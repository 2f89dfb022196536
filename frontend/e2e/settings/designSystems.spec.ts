import type { Page } from "@playwright/test";
import { afterFrames, expect, test, TEST_SETTINGS, type BackendControl } from "../fixtures";

const dialog = (page: Page) => page.getByRole("dialog", { name: "设计系统" });
const nameField = (page: Page) => dialog(page).getByLabel(/名称/);

async function listed(backend: BackendControl): Promise<string[]> {
  const response = await fetch(`${backend.url}/api/design-systems`);
  return ((await response.json()) as Array<{ name: string }>).map((d) => d.name);
}

async function patches(backend: BackendControl): Promise<number> {
  return (await backend.log()).http.filter((h) => h.method === "PATCH").length;
}

test.beforeEach(async ({ storage, generator }) => {
  await storage.seed({ setting: TEST_SETTINGS });
  await generator.open();
});

test("the manager creates, renames, refuses a blank name, survives a failed save and deletes the default", async ({
  page,
  backend,
  generator,
  settingsPanel,
}) => {
  // The select's add-new (the start screen's description tab shows it): the first design system
  // becomes the default and opens in the manager.
  await generator.openDescriptionTab();
  await generator.addDesignSystemSelect().click();
  await page.getByRole("option", { name: "+ 新建设计系统…" }).click();
  await expect(dialog(page)).toBeVisible();
  await expect(nameField(page)).toHaveValue("Design system 1");
  await expect(dialog(page).getByText("默认", { exact: true }).first()).toBeVisible();
  await expect.poll(async () => (await settingsPanel.stored()).selectedDesignSystemId).not.toBeNull();
  const defaultId = (await settingsPanel.stored()).selectedDesignSystemId;

  // The manager's own "+ 新建" never changes the default.
  await dialog(page).getByRole("button", { name: "+ 新建" }).click();
  await expect(page.getByText("设计系统已创建。")).toBeVisible();
  await expect(nameField(page)).toHaveValue("设计系统 2");
  await expect(dialog(page).getByRole("button", { name: "设为默认" })).toBeVisible();
  expect((await settingsPanel.stored()).selectedDesignSystemId).toBe(defaultId);

  // A blank name is refused before anything is sent; a padded one is stored trimmed.
  await nameField(page).fill("   ");
  await dialog(page).getByRole("button", { name: "保存修改" }).click();
  await expect(page.getByText("设计系统名称不能为空。")).toBeVisible();
  expect(await patches(backend)).toBe(0);
  await nameField(page).fill("  Landing  ");
  await dialog(page).getByRole("button", { name: "保存修改" }).click();
  await expect(page.getByText("设计系统已保存。")).toBeVisible();
  await expect(nameField(page)).toHaveValue("Landing");
  await expect(dialog(page).getByRole("button", { name: "已保存" })).toBeDisabled();
  expect(await listed(backend)).toEqual(["Design system 1", "Landing"]);

  // A failed save changes neither the backend's list nor the catalogue.
  await backend.respond({ path: "/api/design-systems/*", method: "PATCH", status: 500, body: "disk full" });
  await nameField(page).fill("Broken");
  await dialog(page).getByRole("button", { name: "保存修改" }).click();
  await expect(page.getByText("保存设计系统失败。")).toBeVisible();
  await expect(dialog(page).getByRole("button", { name: "保存修改" })).toBeEnabled();
  await expect(dialog(page).getByRole("combobox", { name: "设计系统" })).toHaveText(/Landing/);
  expect(await listed(backend)).toEqual(["Design system 1", "Landing"]);

  // Deleting the default clears it and moves the manager to the other record.
  await dialog(page).getByRole("combobox", { name: "设计系统" }).click();
  await page.getByRole("option", { name: /Design system 1/ }).click();
  await expect(nameField(page)).toHaveValue("Design system 1");
  page.once("dialog", (question) => {
    expect(question.message()).toBe("确定删除「Design system 1」？此操作不可撤销。");
    void question.accept();
  });
  await dialog(page).getByRole("button", { name: "删除" }).click();
  await expect(page.getByText("设计系统已删除。")).toBeVisible();
  await expect(nameField(page)).toHaveValue("Landing");
  await expect(dialog(page).getByRole("button", { name: "设为默认" })).toBeVisible();
  await expect.poll(async () => (await settingsPanel.stored()).selectedDesignSystemId).toBeNull();
  expect(await listed(backend)).toEqual(["Landing"]);
});

test("a backend that is down keeps the stored default design system", async ({
  page,
  backend,
  settingsPanel,
}) => {
  await backend.respond({ path: "/api/design-systems", method: "GET", status: 503, body: "", times: 0 });
  // Set the default as the next document starts, so no write of the open page can race it.
  await page.addInitScript(() => {
    if (sessionStorage.getItem("__e2e_kept__")) return;
    sessionStorage.setItem("__e2e_kept__", "1");
    const stored = JSON.parse(localStorage.getItem("setting") ?? "{}");
    localStorage.setItem("setting", JSON.stringify({ ...stored, selectedDesignSystemId: "kept-id" }));
  });
  await page.reload();
  await expect(page.getByText("Could not load design systems from the backend.")).toBeVisible();
  await afterFrames(page);
  expect((await settingsPanel.stored()).selectedDesignSystemId).toBe("kept-id");
});

test("a catalogue that failed to load at the opening loads when the select is opened", async ({
  page,
  backend,
  generator,
}) => {
  const created = await fetch(`${backend.url}/api/design-systems`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ name: "Brand", content: "Teal and Inter." }),
  });
  const { id } = (await created.json()) as { id: string };
  // Off the page first: a catalogue request of the opening page, late on a busy machine, would use
  // up the one failure meant for the next opening.
  const address = page.url();
  await page.goto("about:blank");
  await backend.respond({ path: "/api/design-systems", method: "GET", status: 503, body: "", times: 1 });
  await page.addInitScript((kept: string) => {
    if (sessionStorage.getItem("__e2e_kept__")) return;
    sessionStorage.setItem("__e2e_kept__", "1");
    const stored = JSON.parse(localStorage.getItem("setting") ?? "{}");
    localStorage.setItem("setting", JSON.stringify({ ...stored, selectedDesignSystemId: kept }));
  }, id);
  await page.goto(address);
  await expect(page.getByText("Could not load design systems from the backend.")).toBeVisible();

  await generator.openDescriptionTab();
  await generator.addDesignSystemSelect().click();
  await expect(page.getByRole("option", { name: "Brand" })).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(page.getByRole("combobox", { name: "设计系统：Brand" })).toBeVisible();

  await backend.queueScenario({ preset: "two-options" });
  await generator.generateFromText("A branded page");
  const [socket] = await backend.waitForSockets(1);
  expect(socket.request).toMatchObject({ selectedDesignSystemId: id, designSystem: "Teal and Inter." });
});
