import { expect, test } from "../fixtures";

test("SMS login keeps the session across a reload, stores no clear token and logs out locally", async ({
  page,
  platform,
  accountStrip,
}) => {
  await page.goto("/help");
  const header = page.getByRole("banner");
  await expect(header.getByRole("button", { name: "登录", exact: true })).toBeVisible();
  await expect(header.getByTitle("个人中心")).toHaveCount(0);

  await accountStrip.logInWithSms("13912345678");
  // A new account: no points yet, three free generations.
  await expect(header.getByText("0 点")).toBeVisible();
  await expect(header.getByText("免费剩 3 次")).toBeVisible();
  await expect(header.getByTitle("个人中心")).toHaveText("5678");

  await page.reload();
  await expect(header.getByText("0 点")).toBeVisible();
  await expect(header.getByTitle("个人中心")).toHaveText("5678");
  await expect(header.getByRole("button", { name: "退出" })).toHaveAttribute("title", "13912345678");

  // The credential went out as a bearer token, after a preflight that the service let through.
  const status = await platform.log({ path: "/api/user/status" });
  const preflight = status.find((r) => r.method === "OPTIONS");
  expect(preflight?.status).toBe(204);
  expect(preflight?.headers["access-control-request-headers"]).toContain("authorization");
  const gets = status.filter((r) => r.method === "GET");
  expect(gets.length).toBeGreaterThanOrEqual(2);
  expect(gets.every((r) => r.status === 200)).toBe(true);
  const token = gets[0].headers.authorization.replace(/^Bearer /, "");
  expect(token.length).toBeGreaterThan(8);
  expect(gets.every((r) => r.headers.authorization === `Bearer ${token}`)).toBe(true);
  const raw = await page.evaluate(() => localStorage.getItem("plo_token"));
  expect(raw).toBeTruthy();
  expect(raw).not.toContain(token);
  expect(raw).not.toContain(Buffer.from(token).toString("base64").slice(0, 12));

  const before = (await platform.log()).at(-1)?.seq ?? 0;
  await header.getByRole("button", { name: "退出" }).click();
  await expect(header.getByRole("button", { name: "登录", exact: true })).toBeVisible();
  await expect(header.getByTitle("个人中心")).toHaveCount(0);
  const stored = await page.evaluate(() => [
    localStorage.getItem("plo_token"),
    localStorage.getItem("plo_phone"),
  ]);
  expect(stored).toEqual([null, null]);
  expect(await platform.log({ since: before })).toEqual([]);
  await page.reload();
  await expect(header.getByRole("button", { name: "登录", exact: true })).toBeVisible();
});

test("a refused code shows the service's message and keeps the dialog open", async ({
  page,
  platform,
  accountStrip,
}) => {
  await page.goto("/profile");
  await page.getByRole("button", { name: "登录", exact: true }).click();
  const dialog = accountStrip.loginDialog();
  await dialog.getByPlaceholder("请输入手机号").fill("13912345678");
  await dialog.getByRole("button", { name: "发送验证码" }).click();
  await expect(dialog.getByRole("button", { name: "60s" })).toBeDisabled();
  const code = await platform.lastSmsCode("13912345678");
  await dialog.getByPlaceholder("请输入验证码").fill(code === "000000" ? "111111" : "000000");
  await dialog.getByRole("button", { name: "登录 / 注册" }).click();
  await expect(dialog.getByRole("alert")).toHaveText("验证码错误");
  await expect(dialog).toBeVisible();
  // Still logged out; the open dialog hides the page from the accessibility tree.
  await expect(page.locator("header").getByText("登录", { exact: true })).toBeVisible();
});

test("a login and a logout in one page of the origin show in the other page beside it", async ({
  page,
  accountStrip,
}) => {
  const beside = await page.context().newPage();
  await beside.goto("/");
  await expect(beside.getByRole("button", { name: "登录", exact: true }).first()).toBeVisible();
  await page.goto("/help");

  await accountStrip.logInWithSms("13912340007");
  await expect(beside.getByRole("button", { name: "登录", exact: true })).toHaveCount(0);
  await expect(beside.getByText("0007").first()).toBeVisible();

  await page.getByRole("banner").getByRole("button", { name: "退出" }).click();
  await expect(beside.getByRole("button", { name: "登录", exact: true }).first()).toBeVisible();
  await expect(beside.getByText("0007")).toHaveCount(0);
  await beside.close();
});
