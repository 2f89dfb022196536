import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, json, stubFetch } from "@/test/fetchStub";
import { freshProtectedStorage, loggedInAs } from "@/shared/account/__tests__/platformFixture";
import { getToken } from "@/shared/account";
import { resetPlatformConfigMemory } from "../../config";
import { MY_TOOLS_KEY } from "../myTools";
import { renderHome, tool } from "./homeFixture";

const STATUS = { balance: 42, is_vip: false, free_quota_total: 3, free_used_total: 0 };

function serve(config: unknown, extra: Record<string, unknown> = {}) {
  return stubFetch({ "GET /api/platform/config": { config }, "GET /api/user/status": STATUS, ...extra });
}

const sidebar = () => screen.getByRole("complementary", { name: "侧边栏" });
const cards = () => screen.queryAllByRole("article");
const location = () => screen.getByTestId("location").textContent;

beforeEach(async () => {
  resetPlatformConfigMemory();
  await freshProtectedStorage();
});
afterEach(() => vi.unstubAllGlobals());

describe("the home built from the configuration", () => {
  it("shows banner, cards, coming-soon tile and footer of the served configuration", async () => {
    serve({
      banner: { title: "云端工具台" },
      tools: [
        tool("a", { buttonText: "开始", priceNote: "1 点/次", features: ["甲", "乙"] }),
        tool("b", { status: "coming-soon", buttonText: "" }),
      ],
      comingSoon: { title: "敬请期待" },
      footer: { copyright: "© 测试", icp: "备案 1" },
      layout: { sidebarWidth: 240, bannerHeight: 150 },
    });
    renderHome();
    expect(await screen.findByRole("heading", { level: 1, name: "云端工具台" })).toBeInTheDocument();
    expect(screen.getByText("一个账号，畅用全部 AI 工具。点数通用，月卡更划算。")).toBeInTheDocument();
    const [a, b] = cards();
    expect(within(a).getByRole("heading", { name: "工具 a" })).toBeInTheDocument();
    expect(within(a).getByText("已上架")).toBeInTheDocument();
    expect(
      within(a)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["甲", "乙"]);
    expect(within(a).getByText("1 点/次")).toBeInTheDocument();
    expect(within(a).getByRole("button", { name: "开始" })).toBeInTheDocument();
    expect(within(b).getByText("未上架")).toBeInTheDocument();
    expect(within(b).getByRole("button", { name: "添加工具" })).toBeInTheDocument();
    expect(screen.getByTestId("coming-soon")).toHaveTextContent("+ 敬请期待Orvane AI 将持续上架新工具");
    expect(screen.getByText("© 测试")).toBeInTheDocument();
    expect(screen.getByText("备案 1")).toBeInTheDocument();
    expect(sidebar()).toHaveStyle({ width: "240px" });
    expect(screen.getByRole("heading", { level: 1 }).parentElement).toHaveStyle({ minHeight: "150px" });
    expect(screen.getByTestId("tool-count")).toHaveTextContent("2");
  });

  it("searches names and descriptions, keeps the tile and the count", async () => {
    serve({
      tools: [
        tool("a", { name: "Image Tool" }),
        tool("b", { description: "把 VIDEO 剪成片", status: "coming-soon" }),
        tool("c"),
      ],
    });
    renderHome();
    await screen.findByRole("heading", { name: "Image Tool" });
    const search = screen.getByPlaceholderText("搜索工具");
    const names = () => cards().map((c) => within(c).getByRole("heading").textContent);
    const cases: Array<[string, string[]]> = [
      ["  image ", ["Image Tool"]],
      ["video", ["工具 b"]],
      ["介绍", ["Image Tool", "工具 c"]],
      ["无此工具", []],
      ["", ["Image Tool", "工具 b", "工具 c"]],
    ];
    for (const [query, expected] of cases) {
      fireEvent.change(search, { target: { value: query } });
      expect(names(), query).toEqual(expected);
      expect(screen.getByTestId("coming-soon")).toBeInTheDocument();
      expect(screen.getByTestId("tool-count")).toHaveTextContent("3");
    }
  });

  it("skips malformed entries and prints no markup from the configuration", async () => {
    serve({
      tools: [
        null,
        { id: "x", name: { html: "<b>" }, description: "d", features: [] },
        tool("evil", {
          name: '<img src=x onerror="window.__hit=1">',
          iconColor: "red; background-image: url(https://evil.example/)",
          icon: { type: "url", value: "javascript:window.__hit=1" },
          path: "javascript:window.__hit=1",
        }),
      ],
      banner: { title: { nested: true }, subtitle: null },
    });
    renderHome();
    const heading = await screen.findByRole("heading", { name: '<img src=x onerror="window.__hit=1">' });
    const card = heading.closest("article")!;
    expect(cards()).toHaveLength(1);
    expect(card.querySelector("img")).toBeNull();
    expect(card.querySelector("svg")).not.toBeNull();
    expect((card.querySelector("span.rounded-lg") as HTMLElement).style.background).toBe("rgb(25, 123, 235)");
    fireEvent.click(within(card).getByRole("button", { name: "添加工具" }));
    expect(location()).toBe("/");
    expect(screen.getByRole("heading", { level: 1 })).toBeEmptyDOMElement();
    expect((window as { __hit?: number }).__hit).toBeUndefined();
  });

  it.each([
    ["/tools/pictoloom", "/tools/pictoloom"],
    ["/tools/unknown?x=1", "/tools/unknown?x=1"],
    ["//evil.example/x", "/"],
    ["https://evil.example/", "/"],
    [undefined, "/"],
  ])("a card button with path %j leads to %j, whatever the status", async (path, expected) => {
    serve({ tools: [tool("a", { path: path as string, status: "coming-soon" })] });
    renderHome();
    await screen.findByRole("heading", { name: "工具 a" });
    fireEvent.click(within(cards()[0]).getByRole("button", { name: "添加工具" }));
    await waitFor(() => expect(location()).toBe(expected));
  });

  it("shows a picture icon through an img only", async () => {
    serve({ tools: [tool("p", { icon: { type: "image", value: "https://cdn.example/p.png" } })] });
    renderHome();
    await screen.findByRole("heading", { name: "工具 p" });
    const img = cards()[0].querySelector("img")!;
    expect(img).toHaveAttribute("src", "https://cdn.example/p.png");
    expect(img).toHaveAttribute("alt", "");
    expect(img).toHaveAttribute("draggable", "false");
    expect(img.parentElement!.style.background).toBe("transparent");
  });
});

describe("我的工具", () => {
  const myList = () => within(sidebar()).getByRole("list", { name: "我的工具" });
  const pinnedNames = () =>
    within(myList())
      .queryAllByRole("button")
      .filter((b) => !b.getAttribute("aria-label"))
      .map((b) => b.textContent);

  it("pins from the add list in configuration order, unpins and opens", async () => {
    serve({ tools: [tool("a"), tool("b"), tool("soon", { status: "coming-soon" }), tool("c")] });
    renderHome();
    await screen.findByRole("heading", { name: "工具 a" });
    expect(within(sidebar()).getByText("还没有添加工具")).toBeInTheDocument();

    for (const name of ["工具 c", "工具 a"]) {
      fireEvent.click(within(sidebar()).getByRole("button", { name: "添加工具" }));
      const list = within(sidebar()).getByRole("list", { name: "添加工具列表" });
      expect(within(list).queryByText("工具 soon")).toBeNull();
      fireEvent.click(within(list).getByRole("button", { name })); // closes the list
      expect(within(sidebar()).queryByRole("list", { name: "添加工具列表" })).toBeNull();
    }
    expect(pinnedNames()).toEqual(["工具 a", "工具 c"]);
    expect(JSON.parse(localStorage.getItem(MY_TOOLS_KEY)!)).toEqual(["c", "a"]);

    fireEvent.click(within(sidebar()).getByRole("button", { name: "添加工具" }));
    fireEvent.click(within(sidebar()).getByRole("button", { name: "工具 b" }));
    fireEvent.click(within(sidebar()).getByRole("button", { name: "添加工具" }));
    expect(within(sidebar()).getByText("全部工具已添加")).toBeInTheDocument();

    fireEvent.click(within(myList()).getByRole("button", { name: "移除 工具 c" }));
    expect(pinnedNames()).toEqual(["工具 a", "工具 b"]);
    fireEvent.click(within(myList()).getByRole("button", { name: "工具 b" }));
    expect(location()).toBe("/tools/pictoloom");
  });

  it("keeps twenty ids at most; hidden and unknown ids still take their places", async () => {
    const stored = ["soon", ...Array.from({ length: 19 }, (_, i) => `gone-${i}`)];
    localStorage.setItem(MY_TOOLS_KEY, JSON.stringify(stored));
    serve({ tools: [tool("a"), tool("soon", { status: "coming-soon" })] });
    renderHome();
    await screen.findByRole("heading", { name: "工具 a" });
    expect(within(sidebar()).getByText("还没有添加工具")).toBeInTheDocument();
    fireEvent.click(within(sidebar()).getByRole("button", { name: "添加工具" }));
    fireEvent.click(within(sidebar()).getByRole("button", { name: "工具 a" }));
    expect(JSON.parse(localStorage.getItem(MY_TOOLS_KEY)!)).toEqual(stored);
    expect(within(sidebar()).getByText("还没有添加工具")).toBeInTheDocument();
  });

  it.each(["{broken", '{"a":1}', "null"])("reads an unreadable pin list (%s) as empty", async (text) => {
    localStorage.setItem(MY_TOOLS_KEY, text);
    serve({ tools: [tool("a")] });
    renderHome();
    await screen.findByRole("heading", { name: "工具 a" });
    expect(within(sidebar()).getByText("还没有添加工具")).toBeInTheDocument();
  });
});

describe("the account corner", () => {
  const menu = () => screen.getByRole("menu", { name: "账户菜单" });
  const items = () =>
    within(menu())
      .getAllByRole("menuitem")
      .map((i) => i.textContent);

  it("logged out: login, settings and help; the two toggles open and close it", async () => {
    serve({});
    renderHome();
    expect(within(sidebar()).getByText("未登录")).toBeInTheDocument();
    fireEvent.click(screen.getByTitle("账户"));
    expect(items()).toEqual(["登录", "设置", "帮助中心"]);
    fireEvent.click(within(sidebar()).getByRole("button", { name: "账户 未登录" }));
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(within(sidebar()).getByRole("button", { name: "账户 未登录" }));
    fireEvent.click(within(menu()).getByRole("menuitem", { name: "登录" }));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(screen.getByRole("dialog", { name: "登录 / 注册" })).toBeInTheDocument();
  });

  it.each([
    ["个人中心", "/profile"],
    ["设置", "/settings"],
    ["帮助中心", "/help"],
  ])("logged in: %s leads to %s", async (item, path) => {
    await loggedInAs("13812345678");
    serve({});
    renderHome();
    expect(await screen.findByText("42")).toBeInTheDocument();
    expect(within(sidebar()).getByText("5678")).toBeInTheDocument();
    expect(screen.getByTitle("账户")).toHaveTextContent("78");
    fireEvent.click(screen.getByTitle("账户"));
    expect(items()).toEqual(["个人中心", "设置", "帮助中心", "退出登录"]);
    fireEvent.click(within(menu()).getByRole("menuitem", { name: item }));
    expect(location()).toBe(path);
  });

  it("logs out locally, without a request", async () => {
    await loggedInAs("13812345678");
    const platform = serve({});
    renderHome();
    await screen.findByText("42");
    const before = platform.seen.length;
    fireEvent.click(screen.getByTitle("账户"));
    await act(async () => fireEvent.click(within(menu()).getByRole("menuitem", { name: "退出登录" })));
    expect(getToken()).toBeNull();
    expect(screen.getByRole("button", { name: "登录" })).toBeInTheDocument();
    expect(screen.queryByRole("menu")).toBeNull();
    expect(platform.seen.length).toBe(before);
  });

  it("shows — while the balance is unknown or the status call fails", async () => {
    await loggedInAs("13812345678");
    const status = deferred<Response>();
    serve({}, { "GET /api/user/status": () => status.promise });
    renderHome();
    expect(screen.getByText("—")).toBeInTheDocument();
    await act(async () => status.resolve(json({ detail: "登录已失效" }, 401)));
    expect(screen.getByText("—")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "充值" })).toBeInTheDocument();
  });

  it.each([
    ["past exact range", '{"balance": 1e308}'],
    ["not finite", '{"balance": 1e999}'],
    ["a text", '{"balance": "120"}'],
    ["a record", '{"balance": {"points": 1}}'],
  ])("shows — for a balance %s", async (_case, body) => {
    await loggedInAs("13812345678");
    const stub = serve(
      {},
      {
        "GET /api/user/status": () => new Response(body, { headers: { "Content-Type": "application/json" } }),
      },
    );
    renderHome();
    await waitFor(() => expect(stub.paths()).toContain("GET /api/user/status"));
    await stub.answersRead();
    await act(async () => {});
    expect(screen.getByText("余额", { exact: false })).toHaveTextContent("余额 — 点");
  });
});
