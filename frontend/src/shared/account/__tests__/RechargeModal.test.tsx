import { act, fireEvent, render, screen, within } from "@testing-library/react";
import jsQR from "jsqr";
import { PNG } from "pngjs";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearSession } from "../AuthSession";
import { formatYuan } from "../formatYuan";
import { PLATFORM_REQUEST_TIMEOUT_MS, PLATFORM_TIMEOUT_MESSAGE } from "../platformRequest";
import { ORDER_POLL_MS, RechargeModal } from "../RechargeModal";
import { freshProtectedStorage, loggedInAs } from "./platformFixture";
import { deferred, json, type SeenRequest, silent, stubFetch, text } from "@/test/fetchStub";

/** What a phone reads from the shown picture. */
function scan(image: HTMLElement): string | null {
  const src = image.getAttribute("src")!;
  expect(src.startsWith("data:image/png;base64,")).toBe(true);
  const png = PNG.sync.read(Buffer.from(src.slice(src.indexOf(",") + 1), "base64"));
  expect([png.width, png.height]).toEqual([300, 300]);
  return jsQR(new Uint8ClampedArray(png.data), png.width, png.height)?.data ?? null;
}

beforeEach(async () => {
  await freshProtectedStorage();
  await loggedInAs();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const PRICING = {
  packages: {
    vip98: { price_fen: 9800, points: 98 },
    mystery: { price_fen: 1, points: 1 },
    vip980: { price_fen: 990, points: 980 },
    vip1980: { price_fen: 1950, points: 1980 },
    recharge: { price_fen: 8000, points: 100 },
  },
};

function renderRecharge(open = true) {
  const onClose = vi.fn();
  const onSuccess = vi.fn();
  const view = render(<RechargeModal open={open} onClose={onClose} onSuccess={onSuccess} />);
  const setOpen = (next: boolean) =>
    view.rerender(<RechargeModal open={next} onClose={onClose} onSuccess={onSuccess} />);
  return { onClose, onSuccess, setOpen };
}

const packageButton = (title: string) => screen.getByRole("button", { name: new RegExp(title) });
const flush = () => act(async () => {});

describe("formatYuan", () => {
  it.each([
    [9800, "¥98"],
    [990, "¥9.90"],
    [8000, "¥80"],
    [1950, "¥19.50"],
    [1, "¥0.01"],
    [0, "¥0"],
    [100005, "¥1000.05"],
  ])("%i fen is %s", (fen, text) => {
    expect(formatYuan(fen)).toBe(text);
  });
});

describe("the package view", () => {
  it("lists the known packages in the service's order with exact prices", async () => {
    stubFetch({ "GET /api/pricing": PRICING });
    renderRecharge();
    expect(screen.getByText("加载中...")).toBeInTheDocument();
    await screen.findByText("基础月卡");
    const rows = screen
      .getAllByRole("button")
      .filter((b) => b.textContent?.includes("¥"))
      .map((b) => b.textContent);
    expect(rows).toEqual([
      "基础月卡6折送 98 点 · 有效期 30 天¥9898 点",
      "进阶月卡5折送 980 点 · 有效期 30 天¥9.90980 点",
      "旗舰月卡4折送 1980 点 · 有效期 30 天¥19.501980 点",
      "点数充值100 点 · 有效期 1 年¥80100 点",
    ]);
  });

  it("shows only the channel row for an empty price list and keeps old prices when loading fails", async () => {
    let answer: unknown = { packages: {} };
    stubFetch({ "GET /api/pricing": () => (answer ? json(answer) : json({ detail: "x" }, 500)) });
    const { setOpen } = renderRecharge();
    await flush();
    expect(screen.queryByText("加载中...")).toBeNull();
    expect(screen.getAllByRole("button", { pressed: false })).toHaveLength(2);
    expect(screen.queryByText(/¥/)).toBeNull();

    answer = PRICING;
    setOpen(false);
    setOpen(true);
    await screen.findByText("基础月卡");
    answer = null;
    setOpen(false);
    setOpen(true);
    await flush();
    expect(screen.getByText("基础月卡")).toBeInTheDocument();
  });

  it("shows a refused order's detail and lets the user pick again", async () => {
    stubFetch({
      "GET /api/pricing": PRICING,
      "POST /api/pay/order": () => json({ detail: "支付通道维护中" }, 503),
    });
    renderRecharge();
    fireEvent.click(await screen.findByRole("button", { name: /基础月卡/ }));
    expect(packageButton("进阶月卡")).toBeDisabled();
    expect(await screen.findByRole("alert")).toHaveTextContent("支付通道维护中");
    expect(packageButton("进阶月卡")).toBeEnabled();
  });

  it("gives the packages back with the failure when the order is never answered", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    stubFetch({ "GET /api/pricing": PRICING, "POST /api/pay/order": silent });
    renderRecharge();
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(packageButton("基础月卡"));
    expect(packageButton("进阶月卡")).toBeDisabled();
    await act(() => vi.advanceTimersByTimeAsync(PLATFORM_REQUEST_TIMEOUT_MS));
    expect(screen.getByRole("alert")).toHaveTextContent(PLATFORM_TIMEOUT_MESSAGE);
    expect(packageButton("进阶月卡")).toBeEnabled();
    expect(screen.getByRole("button", { name: "支付宝" })).toBeEnabled();
  });

  it("treats an order answer without a code as a failed order", async () => {
    stubFetch({ "GET /api/pricing": PRICING, "POST /api/pay/order": { ok: true } });
    renderRecharge();
    fireEvent.click(await screen.findByRole("button", { name: /基础月卡/ }));
    expect(await screen.findByRole("alert")).toHaveTextContent("下单失败");
    expect(screen.queryByRole("img")).toBeNull();
  });
});

describe("the code view", () => {
  const orderAnswer = (r: SeenRequest) => {
    const { channel } = r.body as { channel: string };
    return json({
      code_url: `pay://${channel}?a=1&b=2`,
      order_no: "ORD-1",
      pay_url: "https://pay.example/p",
    });
  };

  it.each([
    ["微信支付", "wechat", "请使用微信扫码支付", false],
    ["抖音支付", "douyin", "请使用抖音扫码支付", false],
    ["支付宝", "alipay", "请使用支付宝扫码支付", true],
  ])("%s orders with its channel and shows its tip and code", async (name, channel, tip, payButton) => {
    const platform = stubFetch({ "GET /api/pricing": PRICING, "POST /api/pay/order": orderAnswer });
    renderRecharge();
    fireEvent.click(screen.getByRole("button", { name }));
    expect(screen.getByRole("button", { name })).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(await screen.findByRole("button", { name: /旗舰月卡/ }));
    const image = await screen.findByRole("img", { name: `${name}二维码` });
    expect(platform.seen.at(-1)?.body).toEqual({ package: "vip1980", channel });
    // Drawn in the page at 176 px, and it scans back to the order's code; no request left for it.
    expect(image).toHaveAttribute("width", "176");
    expect(scan(image)).toBe(`pay://${channel}?a=1&b=2`);
    expect(platform.seen.map((r) => new URL(r.url).origin)).toEqual(
      platform.seen.map(() => "http://127.0.0.1:7002"),
    );
    expect(screen.getByText(tip)).toBeInTheDocument();
    expect(screen.getByText("支付完成后自动到账，请勿关闭窗口")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "微信支付" })).toBeNull();
    expect(screen.queryByRole("button", { name: "在浏览器中打开支付宝支付页" }) !== null).toBe(payButton);
  });

  it("opens the alipay page without an opener, and offers nothing without a pay_url", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    let payUrl: string | undefined = "https://pay.example/p?x=1";
    stubFetch({
      "GET /api/pricing": PRICING,
      "POST /api/pay/order": () => json({ code_url: "c", order_no: "N", pay_url: payUrl }),
    });
    renderRecharge();
    fireEvent.click(screen.getByRole("button", { name: "支付宝" }));
    fireEvent.click(await screen.findByRole("button", { name: /基础月卡/ }));
    fireEvent.click(await screen.findByRole("button", { name: "在浏览器中打开支付宝支付页" }));
    expect(open).toHaveBeenCalledWith("https://pay.example/p?x=1", "_blank", "noopener,noreferrer");

    fireEvent.click(screen.getByRole("button", { name: "← 返回重新选择" }));
    payUrl = undefined;
    fireEvent.click(await screen.findByRole("button", { name: /基础月卡/ }));
    await screen.findByRole("img");
    expect(screen.queryByRole("button", { name: "在浏览器中打开支付宝支付页" })).toBeNull();
  });

  it("shows the held order's channel when another is chosen while the order is made", async () => {
    const answer = deferred<Response>();
    const platform = stubFetch({
      "GET /api/pricing": PRICING,
      "POST /api/pay/order": () => answer.promise,
    });
    renderRecharge();
    fireEvent.click(await screen.findByRole("button", { name: /基础月卡/ }));
    // The channel pills wait for the order; a click on one changes nothing.
    expect(screen.getByRole("button", { name: "支付宝" })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "支付宝" }));
    await act(async () =>
      answer.resolve(
        json({ code_url: "weixin://wxpay/race", order_no: "ORD-R", pay_url: "https://pay.example/p" }),
      ),
    );

    expect(platform.seen.at(-1)?.body).toEqual({ package: "vip98", channel: "wechat" });
    const image = await screen.findByRole("img", { name: "微信支付二维码" });
    expect(screen.getByText("请使用微信扫码支付")).toBeInTheDocument();
    expect(screen.queryByText("请使用支付宝扫码支付")).toBeNull();
    expect(screen.queryByRole("button", { name: "在浏览器中打开支付宝支付页" })).toBeNull();
    expect(scan(image)).toBe("weixin://wxpay/race");
  });

  it("drops an order whose answer comes after a logout", async () => {
    const answer = deferred<Response>();
    stubFetch({ "GET /api/pricing": PRICING, "POST /api/pay/order": () => answer.promise });
    renderRecharge();
    fireEvent.click(await screen.findByRole("button", { name: /基础月卡/ }));
    await act(() => clearSession());
    await act(async () => answer.resolve(json({ code_url: "c", order_no: "N" })));
    expect(screen.queryByRole("img")).toBeNull();
    expect(packageButton("基础月卡")).toBeEnabled();
  });
});

describe("a price list the dialog cannot fully read", () => {
  const vip98 = { price_fen: 9800, points: 98 };
  // Raw bodies, so that figures JSON cannot carry from here (1e999 reads as Infinity) arrive as sent.
  it.each([
    ["no packages member", "{}", []],
    ["packages null", '{"packages":null}', []],
    ["packages as a list", '{"packages":[{"price_fen":9800,"points":98}]}', []],
    ["packages as a text", '{"packages":"vip98"}', []],
    ["an empty body", "", []],
    ["a body that is not JSON", "<html>ok</html>", []],
    ["a negative price", '{"packages":{"vip98":{"price_fen":-1e308,"points":98}}}', []],
    ["an infinite price", '{"packages":{"vip98":{"price_fen":1e999,"points":98}}}', []],
    ["a price beyond exact figures", '{"packages":{"vip98":{"price_fen":1e300,"points":98}}}', []],
    ["a price as a text", '{"packages":{"vip98":{"price_fen":"9800","points":98}}}', []],
    ["a fractional price", '{"packages":{"vip98":{"price_fen":98.5,"points":98}}}', []],
    ["a package that is not a record", '{"packages":{"vip98":null,"recharge":7}}', []],
    [
      "one bad package beside good ones",
      JSON.stringify({ packages: { vip980: { price_fen: -1 }, vip98, recharge: { price_fen: 10000 } } }),
      ["基础月卡6折送 98 点 · 有效期 30 天¥9898 点", "点数充值100 点 · 有效期 1 年¥100"],
    ],
    [
      "points that cannot be read",
      '{"packages":{"vip98":{"price_fen":9800,"points":1e999},"recharge":{"price_fen":100,"points":"100"}}}',
      ["基础月卡6折送 98 点 · 有效期 30 天¥98", "点数充值100 点 · 有效期 1 年¥1"],
    ],
  ])("an answer with %s ends the loading and shows only what it can", async (_name, body, rows) => {
    stubFetch({ "GET /api/pricing": () => text(body) });
    renderRecharge();
    await flush();
    expect(screen.queryByText("加载中...")).toBeNull();
    expect(screen.getByText("支付方式")).toBeInTheDocument();
    const shown = screen
      .getAllByRole("button")
      .filter((b) => b.textContent?.includes("¥"))
      .map((b) => b.textContent);
    expect(shown).toEqual(rows);
  });

  it("stays on 加载中... while no answer has come, also past the time limit", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    stubFetch({ "GET /api/pricing": silent });
    renderRecharge();
    await act(() => vi.advanceTimersByTimeAsync(PLATFORM_REQUEST_TIMEOUT_MS));
    expect(screen.getByText("加载中...")).toBeInTheDocument();
  });
});

describe("a package without points", () => {
  it.each([{ price_fen: 9800 }, { price_fen: 9800, points: null }])("shows no points for %o", async (pkg) => {
    stubFetch({ "GET /api/pricing": { packages: { vip98: pkg } } });
    renderRecharge();
    const row = await screen.findByRole("button", { name: /基础月卡/ });
    expect(row.textContent).not.toMatch(/undefined|null/);
    expect(row.textContent).not.toMatch(/¥98.*点/);
  });
});

describe("watching the order", () => {
  async function showCode(statuses: Array<string | Error>) {
    // Only the watch's interval is faked: drawing the code needs the real event loop.
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const platform = stubFetch({
      "GET /api/pricing": PRICING,
      "POST /api/pay/order": { code_url: "weixin://wxpay/1", order_no: "ORD 7/8" },
      "GET /api/pay/order/ORD%207%2F8": () => {
        const next = statuses.shift() ?? "pending";
        if (!(next instanceof Error)) return json({ status: next });
        return json({ detail: next.message }, (next as Error & { status?: number }).status ?? 500);
      },
    });
    const view = renderRecharge();
    await flush();
    fireEvent.click(packageButton("基础月卡"));
    expect(await screen.findByRole("img")).toBeInTheDocument();
    const polls = () => platform.paths().filter((p) => p.startsWith("GET /api/pay/order/")).length;
    const tick = () => act(async () => vi.advanceTimersByTime(ORDER_POLL_MS));
    return { ...view, polls, tick };
  }

  it("asks every 3 s, goes on through other answers and failures, and stops when paid", async () => {
    const { onSuccess, polls, tick } = await showCode(["pending", new Error("x"), "PAID", "paying", "paid"]);
    await act(async () => vi.advanceTimersByTime(ORDER_POLL_MS - 1));
    expect(polls()).toBe(0);
    for (let i = 1; i <= 4; i++) {
      await tick();
      expect(polls()).toBe(i);
      expect(onSuccess).not.toHaveBeenCalled();
    }
    await tick();
    expect(onSuccess).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("img")).toBeNull();
    expect(packageButton("基础月卡")).toBeEnabled();
    await tick();
    await tick();
    expect(polls()).toBe(5);
  });

  it("keeps watching while the dialog is closed and shows the same code when reopened", async () => {
    const { onSuccess, setOpen, tick, polls } = await showCode(["pending", "pending", "paid"]);
    setOpen(false);
    await tick();
    setOpen(true);
    expect(await screen.findByRole("img")).toBeInTheDocument();
    setOpen(false);
    await tick();
    await tick();
    expect(polls()).toBe(3);
    expect(onSuccess).toHaveBeenCalledTimes(1);
  });

  it("stops when the user goes back to the packages", async () => {
    const { onSuccess, polls, tick } = await showCode(["pending", "paid"]);
    await tick();
    fireEvent.click(screen.getByRole("button", { name: "← 返回重新选择" }));
    expect(within(screen.getByRole("dialog")).getByText("支付方式")).toBeInTheDocument();
    await tick();
    await tick();
    expect(polls()).toBe(1);
    expect(onSuccess).not.toHaveBeenCalled();
  });

  it("stops after a logout, and the code goes", async () => {
    const { polls, tick } = await showCode(["pending", "pending", "paid"]);
    await tick();
    await act(() => clearSession());
    expect(screen.queryByRole("img")).toBeNull();
    await tick();
    await tick();
    expect(polls()).toBe(1);
  });

  it("goes on past a status query that never answers", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
    let silentOnce = true;
    const platform = stubFetch({
      "GET /api/pricing": PRICING,
      "POST /api/pay/order": { code_url: "weixin://wxpay/1", order_no: "N9" },
      "GET /api/pay/order/N9": (request: SeenRequest) => {
        if (!silentOnce) return json({ status: "paid" });
        silentOnce = false;
        return silent(request);
      },
    });
    const { onSuccess } = renderRecharge();
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(packageButton("基础月卡"));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText("支付完成后自动到账，请勿关闭窗口")).toBeInTheDocument();
    const polls = () => platform.paths().filter((p) => p === "GET /api/pay/order/N9").length;
    await act(() => vi.advanceTimersByTimeAsync(ORDER_POLL_MS));
    expect(polls()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(PLATFORM_REQUEST_TIMEOUT_MS));
    expect(polls()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(ORDER_POLL_MS));
    expect(polls()).toBe(2);
    expect(onSuccess).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["failed", "订单已关闭，请重新选择"],
    ["closed", "订单已关闭，请重新选择"],
    [Object.assign(new Error("登录已过期"), { status: 401 }), "登录已失效，请重新登录"],
  ])("stops when the order is dead (%s) and says so", async (end, message) => {
    const { onSuccess, polls, tick } = await showCode(["pending", end, "paid"]);
    await tick();
    await tick();
    expect(screen.queryByRole("img")).toBeNull();
    expect(screen.getByRole("alert")).toHaveTextContent(message);
    await tick();
    await tick();
    expect(polls()).toBe(2);
    expect(onSuccess).not.toHaveBeenCalled();
  });
});
