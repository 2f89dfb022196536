import { expect, test, TEST_SETTINGS, type PlatformControl, TINY_PNG } from "../fixtures";

const OPERATOR = "13800000000";

/** Publishes a configuration as the console does: PUT with an operator's bearer token. */
async function publish(platform: PlatformControl, config: unknown) {
  const { token } = await platform.seed({ phone: OPERATOR });
  const answer = await fetch(`${platform.url}/api/platform/config`, {
    method: "PUT",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    body: JSON.stringify({ config }),
  });
  expect(answer.status).toBe(200);
  return token;
}

async function uploadPicture(platform: PlatformControl, token: string): Promise<string> {
  const form = new FormData();
  form.append("file", new Blob([TINY_PNG], { type: "image/png" }), "logo.png");
  const answer = await fetch(`${platform.url}/api/platform/upload`, {
    method: "POST",
    headers: { Authorization: `Bearer ${token}` },
    body: form,
  });
  expect(answer.status).toBe(200);
  return ((await answer.json()) as { url: string }).url;
}

const tool = (id: string, fields: Record<string, unknown> = {}) => ({
  id,
  name: `工具 ${id}`,
  description: `介绍 ${id}`,
  features: ["特性一"],
  icon: "box",
  iconColor: "#0E9F6E",
  path: "/tools/pictoloom",
  status: "online",
  priceNote: "1 点/次",
  sort: 1,
  ...fields,
});

test("the home follows the published configuration and its generator card opens the generator", async ({
  page,
  platform,
}) => {
  const token = await publish(platform, {});
  const picture = await uploadPicture(platform, token);
  await publish(platform, {
    banner: { title: "维墨工具台", subtitle: "测试用的副标题" },
    tools: [
      tool("loom", { name: "图片织码", icon: { type: "image", value: picture }, buttonText: "去生成" }),
      tool("later", { name: "稍后上架", status: "coming-soon", path: "/tools/later" }),
    ],
    footer: { copyright: "© 2026 测试版权", icp: "测试备案号" },
  });

  await page.goto("/");
  await expect(page.getByRole("heading", { level: 1, name: "维墨工具台" })).toBeVisible();
  await expect(page.getByText("测试用的副标题")).toBeVisible();
  await expect(page.getByText("© 2026 测试版权")).toBeVisible();
  await expect(page.getByTestId("tool-count")).toHaveText("2");
  const card = page.getByRole("article").filter({ has: page.getByRole("heading", { name: "图片织码" }) });
  const img = card.locator("img");
  await expect(img).toHaveAttribute("src", picture);
  await expect.poll(() => img.evaluate((el: HTMLImageElement) => el.naturalWidth)).toBeGreaterThan(0);
  await expect(page.getByRole("region", { name: "产品轮播" })).toBeVisible();

  // The configuration was asked for once, without credentials, and cached for the next start.
  const gets = (await platform.log({ path: "/api/platform/config" })).filter((r) => r.method === "GET");
  expect(gets).toHaveLength(1);
  expect(gets[0].headers.authorization).toBeUndefined();
  const cached = await page.evaluate(() =>
    JSON.parse(localStorage.getItem("orvane-cloud-config-v2") ?? "{}"),
  );
  expect(cached.banner.title).toBe("维墨工具台");

  await card.getByRole("button", { name: "去生成" }).click();
  await expect(page).toHaveURL(/\/tools\/pictoloom$/);
});

test("search narrows the cards, a pin survives a reload", async ({ page, platform }) => {
  await publish(platform, {
    tools: [
      tool("a", { name: "截图织码" }),
      tool("b", { name: "文案魔杖", description: "写 COPY" }),
      tool("c"),
    ],
  });
  await page.goto("/");
  const cards = page.getByRole("article");
  await expect(cards).toHaveCount(3);
  const search = page.getByPlaceholder("搜索工具");
  await search.fill("copy");
  await expect(cards).toHaveCount(1);
  await expect(cards.getByRole("heading")).toHaveText("文案魔杖");
  await search.fill("没有这个");
  await expect(cards).toHaveCount(0);
  await expect(page.getByTestId("coming-soon")).toBeVisible();
  await expect(page.getByTestId("tool-count")).toHaveText("3");

  const sidebar = page.getByRole("complementary", { name: "侧边栏" });
  await sidebar.getByRole("button", { name: "添加工具" }).click();
  await sidebar.getByRole("list", { name: "添加工具列表" }).getByRole("button", { name: "文案魔杖" }).click();
  const mine = sidebar.getByRole("list", { name: "我的工具" });
  await expect(mine.getByRole("button", { name: "文案魔杖" })).toBeVisible();

  await page.reload();
  await expect(mine.getByRole("button", { name: "文案魔杖" })).toBeVisible();
  expect(await page.evaluate(() => localStorage.getItem("tessel-my-tools"))).toBe('["b"]');
  await mine.getByRole("button", { name: "文案魔杖" }).click();
  await expect(page).toHaveURL(/\/tools\/pictoloom$/);
});

test("the account menu reaches the account centre, the settings and the help centre", async ({
  page,
  accountStrip,
  platform,
}) => {
  await platform.seed({ phone: "13912345678", balance: 88 });
  await page.goto("/");
  await accountStrip.logInWithSms("13912345678");
  const header = page.getByRole("banner");
  await expect(header.getByText("88")).toBeVisible();
  const account = page.getByRole("button", { name: "账户 5678" });

  for (const [item, url, check] of [
    ["个人中心", /\/profile$/, page.getByTitle("个人中心")],
    ["设置", /\/settings$/, page.getByRole("heading", { name: "设置" })],
    ["帮助中心", /\/help$/, page.getByRole("heading", { name: "常见问题" })],
  ] as const) {
    await account.click();
    await page.getByRole("menu", { name: "账户菜单" }).getByRole("menuitem", { name: item }).click();
    await expect(page).toHaveURL(url);
    await expect(check.first()).toBeVisible();
    await page.goBack();
    await expect(account).toBeVisible();
  }

  await account.click();
  const before = (await platform.log()).at(-1)?.seq ?? 0;
  await page.getByRole("menuitem", { name: "退出登录" }).click();
  await expect(page.getByRole("button", { name: "账户 未登录" })).toBeVisible();
  await expect(header.getByRole("button", { name: "登录" })).toBeVisible();
  expect(await platform.log({ since: before })).toEqual([]);
});

test("a hostile configuration changes nothing and runs nothing", async ({ page, platform }) => {
  const hostile = '<img src=x onerror="window.__hit=1"><script>window.__hit=2</script>';
  await publish(platform, {
    banner: { title: hostile, subtitle: "</p><script>window.__hit=6</script>" },
    tools: [
      tool("evil", {
        name: hostile,
        icon: { type: "url", value: "javascript:window.__hit=3" },
        iconColor: "red;background-image:url(javascript:window.__hit=4)",
        path: "javascript:window.__hit=5",
      }),
      tool("away", { name: "别处", path: "//evil.example/steal" }),
    ],
    footer: { copyright: hostile },
  });
  const dialogs: string[] = [];
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.message());
    void dialog.dismiss();
  });
  const requests: string[] = [];
  page.on("request", (request) => requests.push(request.url()));

  await page.goto("/");
  await expect(page.getByRole("heading", { level: 1 })).toHaveText(hostile);
  await expect(page.getByRole("article")).toHaveCount(2);
  const evil = page.getByRole("article").first();
  await expect(evil.getByRole("heading")).toHaveText(hostile);
  await expect(evil.locator("img")).toHaveCount(0);
  await expect(page.locator("main img")).toHaveCount(0);
  await expect(page.locator("script:not([src])")).toHaveCount(0);

  for (const card of await page.getByRole("article").all()) {
    await card.getByRole("button", { name: "添加工具" }).click();
    await expect(page).toHaveURL(/\/$/);
  }
  expect(await page.evaluate(() => (window as { __hit?: number }).__hit)).toBeUndefined();
  expect(dialogs).toEqual([]);
  expect(requests.filter((url) => url.includes("evil.example") || url.startsWith("javascript:"))).toEqual([]);
});

test("the login dialog over the home keeps the home's light look after the generator set the dark theme", async ({
  page,
  storage,
}) => {
  await storage.seed({ setting: TEST_SETTINGS, "app-theme": JSON.stringify("dark") });
  await page.goto("/tools/pictoloom");
  await expect(page.locator("html")).toHaveClass(/\bdark\b/);
  // The router's own navigation, so the class the generator left stays on.
  await page.evaluate(() => {
    history.pushState({}, "", "/");
    dispatchEvent(new PopStateEvent("popstate"));
  });
  await page.getByRole("button", { name: "登录", exact: true }).first().click();
  const dialog = page.getByRole("dialog", { name: "登录 / 注册" });
  await expect(dialog).toBeVisible();
  const look = (selector: string, property: "backgroundColor" | "color") =>
    dialog
      .locator(selector)
      .first()
      .evaluate((el, p) => getComputedStyle(el)[p], property);
  expect(await dialog.evaluate((el) => getComputedStyle(el).backgroundColor)).toBe("rgb(255, 255, 255)");
  expect(await dialog.evaluate((el) => getComputedStyle(el).color)).toBe("rgb(39, 39, 42)");
  expect(await look("input", "backgroundColor")).not.toBe("rgb(39, 39, 42)");
  await expect(page.locator("html")).toHaveClass(/\bdark\b/);
});
