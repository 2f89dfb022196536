import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { BrowserRouter, MemoryRouter } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, json, silent, stubFetch, type SeenRequest } from "@/test/fetchStub";
import { PLATFORM_REQUEST_TIMEOUT_MS } from "@/shared/account";
import { freshProtectedStorage, loggedInAs } from "@/shared/account/__tests__/platformFixture";
import { CONFIG_CACHE_KEY, resetPlatformConfigMemory, type ToolEntry } from "../../config";
import { routerFuture, tool } from "../../home/__tests__/homeFixture";
import ConsolePage from "../ConsolePage";

const SERVED = { banner: { title: "云端标题" }, tools: [tool("a"), tool("b", { buttonText: "开始" })] };

function serve(routes: Record<string, unknown> = {}) {
  return stubFetch({
    "GET /api/platform/config": { config: SERVED },
    "PUT /api/platform/config": { ok: true },
    ...routes,
  });
}

async function renderConsole() {
  render(
    <MemoryRouter future={routerFuture}>
      <ConsolePage />
    </MemoryRouter>,
  );
  await screen.findByRole("heading", { name: "Orvane AI 运营台" });
}

const notice = () => screen.getByRole("status").textContent;
const panel = () => screen.getByRole("region", { name: "属性面板" });
const canvas = () => screen.getByTestId("canvas");
const card = (name: string) =>
  within(canvas()).getByRole("heading", { name }).closest("article") as HTMLElement;
const puts = (seen: SeenRequest[]) => seen.filter((r) => r.method === "PUT");
const publish = () => act(async () => fireEvent.click(screen.getByRole("button", { name: "保存并发布" })));

beforeEach(async () => {
  resetPlatformConfigMemory();
  await freshProtectedStorage();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("loading", () => {
  it("shows a spinner until the first load, then the canvas and the empty panel", async () => {
    serve();
    render(
      <MemoryRouter future={routerFuture}>
        <ConsolePage />
      </MemoryRouter>,
    );
    expect(screen.getByLabelText("加载中")).toBeInTheDocument();
    expect(await screen.findByText("已从云端加载最新配置")).toBeInTheDocument();
    expect(within(canvas()).getByRole("heading", { level: 1, name: "云端标题" })).toBeInTheDocument();
    expect(screen.getByText("点击左侧真实界面中的元素开始编辑")).toBeInTheDocument();
  });

  it.each([
    ["with a cache", JSON.stringify({ banner: { title: "缓存标题" } }), "缓存标题"],
    ["without a cache", null, "Orvane AI 管理 · 工具平台"],
  ])("falls back when the service cannot be reached, %s", async (_, cache, title) => {
    if (cache) localStorage.setItem(CONFIG_CACHE_KEY, cache);
    serve({ "GET /api/platform/config": () => Promise.reject(new TypeError("Failed to fetch")) });
    await renderConsole();
    expect(notice()).toBe("加载失败：云端不可达");
    expect(within(canvas()).getByRole("heading", { level: 1, name: title })).toBeInTheDocument();
  });

  it("forces a load on every reload, replacing unsaved edits but keeping the selection", async () => {
    const platform = serve();
    await renderConsole();
    fireEvent.click(screen.getByRole("button", { name: "新增工具" }));
    expect(within(panel()).getByRole("heading")).toHaveTextContent("工具名称");
    expect(within(panel()).getByLabelText("工具名称")).toHaveValue("新工具");
    expect(within(canvas()).getByText("未上架", { selector: "article *" })).toBeInTheDocument();

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "重新加载" })));
    expect(platform.paths().filter((p) => p === "GET /api/platform/config")).toHaveLength(2);
    expect(within(canvas()).queryByRole("heading", { name: "新工具" })).toBeNull();
    // The selected tool is gone: its title stays, with no editor under it.
    expect(within(panel()).getByRole("heading")).toHaveTextContent("工具名称");
    expect(within(panel()).queryByRole("textbox")).toBeNull();
  });
});

describe("a service that never answers", () => {
  it("ends the first load at the time limit and works on the fallback", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    serve({ "GET /api/platform/config": silent });
    render(
      <MemoryRouter future={routerFuture}>
        <ConsolePage />
      </MemoryRouter>,
    );
    await act(() => vi.advanceTimersByTimeAsync(PLATFORM_REQUEST_TIMEOUT_MS - 1));
    expect(screen.getByLabelText("加载中")).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(notice()).toBe("加载失败：云端不可达");
    expect(
      within(canvas()).getByRole("heading", { level: 1, name: "Orvane AI 管理 · 工具平台" }),
    ).toBeInTheDocument();
  });

  it("reports a save that is never answered as no connection and can save again", async () => {
    await loggedInAs("13800000000", "tok-operator");
    const platform = serve({ "PUT /api/platform/config": silent });
    await renderConsole();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await publish();
    expect(screen.getByRole("button", { name: "保存并发布" })).toBeDisabled();
    await act(() => vi.advanceTimersByTimeAsync(PLATFORM_REQUEST_TIMEOUT_MS));
    expect(notice()).toBe("保存失败：无法连接云端");
    expect(screen.getByRole("button", { name: "保存并发布" })).toBeEnabled();
    expect(screen.getByRole("button", { name: "重新加载" })).toBeEnabled();
    await publish();
    expect(puts(platform.seen)).toHaveLength(2);
  });
});

describe("publishing", () => {
  it.each([
    ["a 2xx", () => json({ ok: true }), "已保存，用户端下次启动自动生效"],
    [
      "a non-operator's refusal",
      () => json({ detail: "无权限：仅运营账号可以执行此操作" }, 403),
      "保存失败：云端错误",
    ],
    ["an empty 401", () => new Response("", { status: 401 }), "保存失败：云端错误"],
    ["no connection", () => Promise.reject(new TypeError("Failed to fetch")), "保存失败：无法连接云端"],
  ])("reports %s", async (_, answer, text) => {
    await loggedInAs("13800000000", "tok-operator");
    const platform = serve({ "PUT /api/platform/config": answer });
    await renderConsole();
    const cached = localStorage.getItem(CONFIG_CACHE_KEY);
    await publish();
    expect(notice()).toBe(text);
    const [put] = puts(platform.seen);
    expect(put.headers.Authorization).toBe("Bearer tok-operator");
    expect(put.body).toEqual({ config: expect.objectContaining({ tools: SERVED.tools }) });
    expect(within(canvas()).getByRole("heading", { level: 1, name: "云端标题" })).toBeInTheDocument();
    expect(localStorage.getItem(CONFIG_CACHE_KEY)).toBe(cached);
  });

  it("publishes an empty tool list after every tool is deleted; the next load shows the default tool", async () => {
    const platform = serve();
    await renderConsole();
    for (const name of ["工具 a", "工具 b"]) {
      fireEvent.mouseDown(card(name).querySelector(":scope > [data-resize-handle]")!);
      fireEvent.mouseUp(window);
      expect(within(panel()).getByRole("heading")).toHaveTextContent("卡片尺寸（拖拽蓝色手柄调整高度）");
      fireEvent.click(within(panel()).getByRole("button", { name: "删除" }));
      expect(screen.queryByRole("region", { name: "属性面板" })).toBeNull();
    }
    expect(within(canvas()).queryAllByRole("article")).toHaveLength(0);
    await publish();
    expect(puts(platform.seen)[0].body).toMatchObject({ config: { tools: [] } });

    platform.fetchMock.mockImplementationOnce(async () => json({ config: { tools: [] } }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "重新加载" })));
    expect(within(canvas()).getByRole("heading", { name: "Orvane 图片转代码" })).toBeInTheDocument();
  });
});

describe("the property panel", () => {
  async function selectBannerHeight() {
    await renderConsole();
    const handle = within(canvas())
      .getByRole("heading", { level: 1 })
      .parentElement!.querySelector("[data-resize-handle]")!;
    fireEvent.mouseDown(handle, { clientY: 0 });
    fireEvent.mouseUp(window);
    return within(panel()).getByLabelText("Banner 高度（px）");
  }
  const bannerMinHeight = () =>
    within(canvas()).getByRole("heading", { level: 1 }).parentElement!.style.minHeight;

  it.each([
    ["50", 72],
    ["", 72],
    ["150.5", 150.5],
    ["-3", 72],
  ])("the banner height field takes %j as %s", async (typed, height) => {
    serve();
    const field = await selectBannerHeight();
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: typed } });
    expect(bannerMinHeight()).toBe(`${height}px`);
    expect(within(panel()).getByText(`${height}px`)).toBeInTheDocument();
    fireEvent.blur(field);
    expect(field).toHaveValue(height);
  });

  it("keeps the digits typed one by one", async () => {
    serve();
    const user = userEvent.setup();
    const field = await selectBannerHeight();
    await user.clear(field);
    await user.type(field, "150");
    expect(field).toHaveValue(150);
    expect(bannerMinHeight()).toBe("150px");
  });

  it.each([
    ["工具 a", "工具名称", "INPUT", "织图"],
    ["介绍 a", "工具介绍", "TEXTAREA", "第一行\n第二行"],
  ])("edits the text %j in its own kind of field", async (shown, label, tag, typed) => {
    serve();
    await renderConsole();
    fireEvent.click(within(card("工具 a")).getByText(shown));
    const field = within(panel()).getByLabelText(label);
    expect(field.tagName).toBe(tag);
    fireEvent.change(field, { target: { value: typed } });
    expect(field).toHaveValue(typed);
    expect(canvas().textContent).toContain(typed);
  });

  it("puts 添加工具 back into an emptied button text", async () => {
    serve();
    await renderConsole();
    fireEvent.click(within(card("工具 b")).getByRole("button", { name: "开始" }));
    const field = within(panel()).getByLabelText("按钮文字");
    fireEvent.change(field, { target: { value: "" } });
    expect(field).toHaveValue("添加工具");
    expect(within(card("工具 b")).getByRole("button", { name: "添加工具" })).toBeInTheDocument();
    fireEvent.change(field, { target: { value: "试试" } });
    expect(within(card("工具 b")).getByRole("button", { name: "试试" })).toBeInTheDocument();
  });

  it("adds a feature twice and removes both copies at once", async () => {
    serve();
    await renderConsole();
    fireEvent.click(within(card("工具 a")).getByText("特性"));
    const input = within(panel()).getByPlaceholderText("输入后回车");
    for (const text of ["  新特性 ", "新特性", "   "]) {
      fireEvent.change(input, { target: { value: text } });
      fireEvent.keyDown(input, { key: "Enter" });
    }
    const chips = () =>
      within(card("工具 a"))
        .getAllByRole("listitem")
        .map((li) => li.textContent);
    expect(chips()).toEqual(["特性", "新特性", "新特性"]);
    expect(input).toHaveValue("   ");
    fireEvent.click(within(panel()).getAllByRole("button", { name: "删除 新特性" })[1]);
    expect(chips()).toEqual(["特性"]);
  });

  it("switches the status, sets and clears a card height", async () => {
    serve();
    await renderConsole();
    fireEvent.click(within(card("工具 a")).getByText("已上架"));
    fireEvent.click(within(panel()).getByRole("button", { name: "已上架（点击改为未上架）" }));
    expect(within(card("工具 a")).getByText("未上架")).toBeInTheDocument();
    expect(within(panel()).getByRole("button", { name: "未上架（点击改为已上架）" })).toBeInTheDocument();

    const handle = card("工具 a").querySelector(":scope > [data-resize-handle]")!;
    fireEvent.mouseDown(handle, { clientY: 100 });
    fireEvent.mouseMove(window, { clientY: 140 });
    fireEvent.mouseUp(window);
    expect(within(panel()).getByText("260")).toBeInTheDocument();
    fireEvent.click(within(panel()).getByRole("button", { name: "恢复自适应高度" }));
    expect(within(panel()).getByText("自适应")).toBeInTheDocument();
    expect(card("工具 a").style.minHeight).toBe("");
  });

  it("appends the new-tool template with its sort and opens it on its name", async () => {
    vi.spyOn(Date, "now").mockReturnValue(1765000000000);
    const platform = serve();
    await renderConsole();
    fireEvent.click(screen.getByRole("button", { name: "新增工具" }));
    fireEvent.change(within(panel()).getByLabelText("工具名称"), { target: { value: "织图" } });
    await publish();
    await waitFor(() => expect(puts(platform.seen)).toHaveLength(1));
    const tools = (puts(platform.seen)[0].body as { config: { tools: ToolEntry[] } }).config.tools;
    expect(tools.at(-1)).toEqual({
      id: "tool-1765000000000",
      name: "织图",
      description: "工具介绍",
      features: ["功能一"],
      icon: { type: "icon", value: "sparkles", color: "#197BEB" },
      iconColor: "#197BEB",
      path: "/tools/pictoloom",
      status: "coming-soon",
      priceNote: "定价说明",
      buttonText: "添加工具",
      sort: 30,
    });
  });
});

describe("the console page", () => {
  it("keeps edits made while a picture uploads", async () => {
    const answer = deferred<Response>();
    serve({ "POST /api/platform/upload": () => answer.promise });
    await renderConsole();
    fireEvent.click(card("工具 a").querySelector("[data-edit-region=tool-icon]")!);
    fireEvent.mouseDown(within(panel()).getByRole("tab", { name: "上传图片" }));
    const png = new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], "logo.png", { type: "image/png" });
    fireEvent.change(within(panel()).getByTestId("icon-file"), { target: { files: [png] } });

    fireEvent.click(within(canvas()).getByRole("heading", { level: 1 }));
    fireEvent.change(within(panel()).getByLabelText("Banner 标题"), { target: { value: "上传中改的标题" } });
    await act(async () => answer.resolve(json({ url: "http://127.0.0.1:7002/api/platform/uploads/p1" })));

    expect(notice()).toBe("图片上传成功");
    expect(within(canvas()).getByRole("heading", { level: 1, name: "上传中改的标题" })).toBeInTheDocument();
    expect(card("工具 a").querySelector("img")).toHaveAttribute(
      "src",
      "http://127.0.0.1:7002/api/platform/uploads/p1",
    );
  });

  it("keeps the console on screen when the canvas's account menu moves the address", async () => {
    serve();
    window.history.replaceState(null, "", "/console.html");
    // As console.html mounts it: a browser-history router and no routes of its own.
    render(
      <BrowserRouter future={routerFuture}>
        <ConsolePage />
      </BrowserRouter>,
    );
    await screen.findByText("已从云端加载最新配置");
    for (const [item, path] of [
      ["设置", "/settings"],
      ["帮助中心", "/help"],
    ]) {
      fireEvent.click(within(canvas()).getByRole("button", { name: "账户" }));
      fireEvent.click(within(canvas()).getByRole("menuitem", { name: item }));
      expect(window.location.pathname).toBe(path);
      expect(screen.getByRole("heading", { name: "Orvane AI 运营台" })).toBeInTheDocument();
      expect(within(canvas()).getByRole("heading", { level: 1, name: "云端标题" })).toBeInTheDocument();
    }
  });
});
