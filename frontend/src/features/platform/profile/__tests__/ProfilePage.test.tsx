import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PLATFORM_REQUEST_TIMEOUT_MS, PLATFORM_TIMEOUT_MESSAGE, getPhone, getToken } from "@/shared/account";
import { freshProtectedStorage, loggedInAs } from "@/shared/account/__tests__/platformFixture";
import { json, silent, stubFetch, text, unreachable, type SeenRequest } from "@/test/fetchStub";
import ProfilePage from "../ProfilePage";
import { routerFuture } from "@/shared/lib/routerFuture";

beforeEach(freshProtectedStorage);
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const PROFILE = {
  user_id: 42,
  is_vip: false,
  wechat_bound: true,
  created_at: "2026-01-02T03:04:05+08:00",
  vip_expires_at: null,
  credits_expires_at: "2027-01-02T00:00:00+08:00",
  balance: 120,
  free_quota_total: 3,
  free_used_total: 5,
};

function routes(extra: Record<string, unknown> = {}) {
  return {
    "GET /api/user/status": { balance: 120, is_vip: false, free_quota_total: 3, free_used_total: 5 },
    "GET /api/user/profile": PROFILE,
    "GET /api/user/transactions": {
      items: [
        {
          id: 1,
          type: "recharge",
          created_at: "2026-02-03T10:20:30+08:00",
          remark: "充值 100 点",
          amount: 0,
        },
        { id: 2, type: "consume", created_at: "2026-02-04T11:21:31+08:00", remark: "生成", amount: -10 },
        { id: 3, type: "gift", created_at: "2026-02-05T12:00:00+08:00", remark: "", amount: 5 },
      ],
    },
    "GET /api/user/invoices": { items: [] },
    ...extra,
  };
}

const ACCOUNT_CALLS = ["GET /api/user/profile", "GET /api/user/transactions", "GET /api/user/invoices"];

function renderPage() {
  return render(
    <MemoryRouter initialEntries={["/profile"]} future={routerFuture}>
      <Routes>
        <Route path="/profile" element={<ProfilePage />} />
        <Route path="/" element={<p>home page</p>} />
        <Route path="/help" element={<p>help page</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

const action = (name: string) => screen.getByRole("button", { name: new RegExp(`^${name}`) });
const message = () =>
  screen.queryByRole("alert", { hidden: true }) ?? screen.queryByRole("status", { hidden: true });
const bodies = (seen: SeenRequest[], path: string) =>
  seen.filter((r) => new URL(r.url).pathname === path && r.method === "POST").map((r) => r.body);

function readBlob(blob: Blob): Promise<string> {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.readAsText(blob);
  });
}

describe("ProfilePage", () => {
  it("shows only the logged-out card without a session, and asks nothing", () => {
    const platform = stubFetch({});
    renderPage();
    expect(screen.getByText("尚未登录")).toBeInTheDocument();
    expect(screen.getByText("请点击右上角「登录」")).toBeInTheDocument();
    expect(screen.queryByText(/账单明细/)).toBeNull();
    expect(platform.seen).toEqual([]);
  });

  it("shows the account, its bills and no invoice card when there are none", async () => {
    await loggedInAs("13812345678");
    const platform = stubFetch(routes());
    renderPage();
    const account = await screen.findByRole("region", { name: "账户" });
    await within(account).findByText("120");
    expect(within(account).getByText("138****5678")).toBeInTheDocument();
    expect(within(account).getByText("78")).toBeInTheDocument();
    expect(within(account).getByText("微信已绑定")).toBeInTheDocument();
    expect(within(account).queryByText("月卡会员")).toBeNull();
    expect(within(account).getByText("注册时间：2026-01-02 · 会员有效期：—")).toBeInTheDocument();
    // 3 granted, 5 used: none left, never negative.
    expect(within(account).getByText("免费生成").nextElementSibling).toHaveTextContent(/^0次$/);
    expect(within(account).getByText("未开通")).toBeInTheDocument();
    expect(within(account).getByText("2027-01-02")).toBeInTheDocument();

    const bills = screen.getByRole("region", { name: "账单明细" });
    expect(within(bills).getByText("+0")).toHaveAttribute("data-tone", "credit");
    expect(within(bills).getByText("-10")).toHaveAttribute("data-tone", "debit");
    expect(within(bills).getByText("gift")).toBeInTheDocument();
    expect(within(bills).getByText("2026-02-03 10:20")).toBeInTheDocument();
    expect(screen.queryByRole("region", { name: "发票记录" })).toBeNull();
    const transactions = platform.seen.find((r) => r.url.includes("/api/user/transactions"));
    expect(new URL(transactions!.url).search).toBe("?limit=50&offset=0");
  });

  it("keeps the tiles at — and the bills loading when one of the three calls fails", async () => {
    await loggedInAs();
    stubFetch(routes({ "GET /api/user/invoices": () => json({ detail: "服务繁忙" }, 503) }));
    renderPage();
    expect(await screen.findByRole("alert")).toHaveTextContent("服务繁忙");
    expect(screen.getByText("加载中…")).toBeInTheDocument();
    expect(within(screen.getByRole("region", { name: "账户" })).getAllByText("—").length).toBeGreaterThan(0);
  });

  it("shows the webview's own error when the service cannot be reached", async () => {
    await loggedInAs();
    stubFetch(routes({ "GET /api/user/profile": unreachable }));
    renderPage();
    expect(await screen.findByRole("alert")).toHaveTextContent("Failed to fetch");
  });

  it("shows the time limit's failure when the account is never answered, and the page stays usable", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await loggedInAs();
    const platform = stubFetch(routes({ "GET /api/user/profile": silent, "POST /api/user/invoice": silent }));
    renderPage();
    await act(() => vi.advanceTimersByTimeAsync(PLATFORM_REQUEST_TIMEOUT_MS));
    expect(message()).toHaveTextContent(PLATFORM_TIMEOUT_MESSAGE);
    expect(screen.getByText("加载中…")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(message()).toBeNull();

    fireEvent.click(action("发票申请"));
    const dialog = screen.getByRole("dialog", { name: "发票申请" });
    fireEvent.change(within(dialog).getByPlaceholderText("个人 / 企业名称"), { target: { value: "张三" } });
    fireEvent.change(within(dialog).getByPlaceholderText("电子发票发送到此邮箱"), {
      target: { value: "a@b.cn" },
    });
    fireEvent.click(within(dialog).getByRole("button", { name: "提交申请" }));
    expect(within(dialog).getByRole("button", { name: "提交中…" })).toBeDisabled();
    await act(() => vi.advanceTimersByTimeAsync(PLATFORM_REQUEST_TIMEOUT_MS));
    expect(within(dialog).getByRole("button", { name: "提交申请" })).toBeEnabled();
    expect(within(dialog).getByPlaceholderText("个人 / 企业名称")).toHaveValue("张三");
    expect(message()).toHaveTextContent(PLATFORM_TIMEOUT_MESSAGE);
    expect(bodies(platform.seen, "/api/user/invoice")).toHaveLength(1);
  });

  it("hides the account at once when the header logs out", async () => {
    await loggedInAs();
    stubFetch(routes());
    renderPage();
    await screen.findByText("-10");
    fireEvent.click(screen.getByRole("button", { name: "退出" }));
    expect(await screen.findByText("尚未登录")).toBeInTheDocument();
    expect(screen.queryByText("-10")).toBeNull();
  });

  it("sends nothing for an invoice without title or e-mail, and an empty tax number as empty", async () => {
    await loggedInAs();
    const platform = stubFetch(
      routes({
        "POST /api/user/invoice": { id: 9 },
        "GET /api/user/invoices": { items: [] },
      }),
    );
    renderPage();
    await screen.findByText("-10");
    fireEvent.click(action("发票申请"));
    const dialog = screen.getByRole("dialog", { name: "发票申请" });
    fireEvent.change(within(dialog).getByPlaceholderText("个人 / 企业名称"), {
      target: { value: "  张三  " },
    });
    fireEvent.change(within(dialog).getByPlaceholderText("电子发票发送到此邮箱"), {
      target: { value: "   " },
    });
    fireEvent.click(within(dialog).getByRole("button", { name: "提交申请" }));
    expect(message()).toHaveTextContent("请填写发票抬头和邮箱");
    expect(bodies(platform.seen, "/api/user/invoice")).toEqual([]);

    fireEvent.change(within(dialog).getByPlaceholderText("电子发票发送到此邮箱"), {
      target: { value: " a@b.cn " },
    });
    fireEvent.click(within(dialog).getByRole("button", { name: "提交申请" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(bodies(platform.seen, "/api/user/invoice")).toEqual([
      { title: "张三", tax_no: "", email: "a@b.cn" },
    ]);
    expect(message()).toHaveTextContent("发票申请已提交，我们将在 7 个工作日内处理");
    // Loaded again after the request; the fields start empty next time.
    await waitFor(() =>
      expect(platform.paths().filter((p) => p === "GET /api/user/profile")).toHaveLength(2),
    );
    fireEvent.click(action("发票申请"));
    expect(screen.getByPlaceholderText("个人 / 企业名称")).toHaveValue("");
  });

  it("lists invoices with exact yuan and the pending label", async () => {
    await loggedInAs();
    stubFetch(
      routes({
        "GET /api/user/invoices": {
          items: [
            {
              id: 1,
              title: "个人",
              amount_fen: 5,
              created_at: "2026-03-01T08:05:09+08:00",
              email: "a@b.cn",
              status: "pending",
            },
            {
              id: 2,
              title: "公司",
              amount_fen: 9800,
              created_at: "2026-03-02T09:00:00+08:00",
              email: "c@d.cn",
              status: "issued",
            },
          ],
        },
      }),
    );
    renderPage();
    const card = await screen.findByRole("region", { name: "发票记录" });
    expect(within(card).getByText("个人（¥0.05）")).toBeInTheDocument();
    expect(within(card).getByText("公司（¥98.00）")).toBeInTheDocument();
    expect(within(card).getByText("2026-03-01 08:05 → a@b.cn")).toBeInTheDocument();
    expect(within(card).getByText("待处理")).toBeInTheDocument();
    expect(within(card).getByText("issued")).toBeInTheDocument();
  });

  // Fields replaced in the raw body, so that figures JSON cannot carry from here (1e999 reads as
  // Infinity) arrive as sent. Tiles: balance, free generations, card, points' expiry.
  it.each([
    ["is_vip as a text", '"is_vip":"true"', ["120点", "0次", "未开通", "2027-01-02"], false, true],
    ["is_vip as a number", '"is_vip":1', ["120点", "0次", "未开通", "2027-01-02"], false, true],
    [
      "wechat_bound as a text",
      '"wechat_bound":"false"',
      ["120点", "0次", "未开通", "2027-01-02"],
      false,
      false,
    ],
    ["wechat_bound as a number", '"wechat_bound":1', ["120点", "0次", "未开通", "2027-01-02"], false, false],
    ["an infinite quota", '"free_quota_total":1e999', ["120点", "—次", "未开通", "2027-01-02"], false, true],
    ["a use as a text", '"free_used_total":"5"', ["120点", "—次", "未开通", "2027-01-02"], false, true],
    ["a negative quota", '"free_quota_total":-3', ["120点", "—次", "未开通", "2027-01-02"], false, true],
    [
      "a balance beyond exact figures",
      '"balance":1e308',
      ["—点", "0次", "未开通", "2027-01-02"],
      false,
      true,
    ],
    ["an infinite negative balance", '"balance":-1e999', ["—点", "0次", "未开通", "2027-01-02"], false, true],
    ["a member", '"is_vip":true', ["120点", "0次", "生效中", "2027-01-02"], true, true],
    [
      "dates that are not texts",
      '"credits_expires_at":20270102,"created_at":{}',
      ["120点", "0次", "未开通", "—"],
      false,
      true,
    ],
  ])("reads a profile with %s as the types it should have", async (_name, fields, tiles, vip, wechat) => {
    await loggedInAs();
    const body = `${JSON.stringify(PROFILE).slice(0, -1)},${fields}}`;
    const platform = stubFetch(routes({ "GET /api/user/profile": () => text(body) }));
    renderPage();
    await waitFor(() => expect(platform.paths()).toEqual(expect.arrayContaining(ACCOUNT_CALLS)));
    await platform.answersRead();
    await act(() => new Promise((done) => setTimeout(done, 0)));
    const account = screen.getByRole("region", { name: "账户" });
    const tile = (label: string) => within(account).getByText(label).nextElementSibling?.textContent;
    expect(["账户余额", "免费生成", "月卡", "点数有效期"].map(tile)).toEqual(tiles);
    expect(within(account).queryByText("月卡会员") !== null).toBe(vip);
    expect(within(account).queryByText("微信已绑定") !== null).toBe(wechat);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows the lists' fields that cannot be read as dashes or nothing", async () => {
    await loggedInAs();
    const bill = '{"type":"consume","created_at":"2026-02-04T11:21:31+08:00","remark":"生成"';
    const invoice =
      '{"title":"个人","created_at":"2026-03-01T08:05:09+08:00","email":"a@b.cn","status":"pending"';
    const platform = stubFetch(
      routes({
        "GET /api/user/transactions": () =>
          text(
            `{"items":[${bill},"amount":1e999},${bill},"amount":"-10"},null,"x",` +
              `{"type":{"k":1},"remark":{"k":2},"created_at":7,"amount":-3},${bill},"amount":-10}]}`,
          ),
        "GET /api/user/invoices": () =>
          text(
            `{"items":[${invoice},"amount_fen":1e999},${invoice},"amount_fen":"500","title":{},"status":[1]}]}`,
          ),
      }),
    );
    renderPage();
    await waitFor(() => expect(platform.paths()).toEqual(expect.arrayContaining(ACCOUNT_CALLS)));
    await platform.answersRead();
    await act(() => new Promise((done) => setTimeout(done, 0)));
    const rows = (name: string) =>
      within(screen.getByRole("region", { name }))
        .getAllByRole("listitem")
        .map((row) => row.textContent);
    expect(rows("账单明细")).toEqual([
      "消费2026-02-04 11:21生成—",
      "消费2026-02-04 11:21生成—",
      "—-3",
      "消费2026-02-04 11:21生成-10",
    ]);
    expect(rows("发票记录")).toEqual([
      "个人（¥—）2026-03-01 08:05 → a@b.cn待处理",
      "（¥—）2026-03-01 08:05 → a@b.cn—",
    ]);
  });

  it.each([["1381234567"], ["23812345678"], ["+8613812345"]])(
    "refuses to send a code to %j",
    async (phone) => {
      await loggedInAs();
      const platform = stubFetch(routes());
      renderPage();
      await screen.findByText("-10");
      fireEvent.click(action("换绑手机号"));
      const dialog = screen.getByRole("dialog", { name: "换绑手机号" });
      fireEvent.change(within(dialog).getByPlaceholderText("11 位手机号"), { target: { value: phone } });
      fireEvent.click(within(dialog).getByRole("button", { name: "发送验证码" }));
      expect(message()).toHaveTextContent("手机号格式不正确");
      expect(bodies(platform.seen, "/api/auth/sms")).toEqual([]);
    },
  );

  it("changes the phone: a code first, then the edited phone is sent and the session keeps the new one", async () => {
    await loggedInAs("13812345678", "tok-1");
    const platform = stubFetch(
      routes({
        "POST /api/auth/sms": { dev_code: "123456" },
        "POST /api/user/phone/change": { ok: true },
      }),
    );
    renderPage();
    await screen.findByText("-10");
    fireEvent.click(action("换绑手机号"));
    const dialog = screen.getByRole("dialog", { name: "换绑手机号" });
    fireEvent.click(within(dialog).getByRole("button", { name: "确认换绑" }));
    expect(message()).toHaveTextContent("请先发送验证码");

    const phoneField = within(dialog).getByPlaceholderText("11 位手机号");
    fireEvent.change(phoneField, { target: { value: " 13900001111 " } });
    fireEvent.click(within(dialog).getByRole("button", { name: "发送验证码" }));
    await waitFor(() => expect(message()).toHaveTextContent("验证码已发送（开发模式：123456）"));
    expect(within(dialog).getByRole("button", { name: "60s" })).toBeDisabled();
    fireEvent.change(phoneField, { target: { value: "13900002222" } });
    fireEvent.change(within(dialog).getByPlaceholderText("6 位验证码"), { target: { value: " 123456 " } });
    fireEvent.click(within(dialog).getByRole("button", { name: "确认换绑" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(bodies(platform.seen, "/api/auth/sms")).toEqual([{ phone: "13900001111" }]);
    expect(bodies(platform.seen, "/api/user/phone/change")).toEqual([
      { new_phone: "13900002222", code: "123456" },
    ]);
    expect(message()).toHaveTextContent("手机号已更换");
    expect(getPhone()).toBe("13900002222");
    expect(getToken()).toBe("tok-1");
    expect(screen.getByText("139****2222")).toBeInTheDocument();
  });

  it("turns a refusal naming the balance into the two-step confirmation, reset when reopened", async () => {
    await loggedInAs("13812345678");
    let refusals = 0;
    const platform = stubFetch(
      routes({
        "POST /api/user/deactivate": (request: SeenRequest) => {
          if ((request.body as { force: boolean }).force) return json({ ok: true });
          refusals += 1;
          return json({ detail: "账户仍有余额 120 点，确认放弃后才能注销" }, 409);
        },
      }),
    );
    renderPage();
    await screen.findByText("-10");
    fireEvent.click(action("账号注销"));
    let dialog = screen.getByRole("dialog", { name: "注销账号" });
    expect(within(dialog).getByText("短信验证码（发送至 138****5678）")).toBeInTheDocument();
    fireEvent.click(within(dialog).getByRole("button", { name: "确认注销" }));
    expect(message()).toHaveTextContent("请输入短信验证码");
    expect(bodies(platform.seen, "/api/user/deactivate")).toEqual([]);

    fireEvent.change(within(dialog).getByPlaceholderText("6 位验证码"), { target: { value: "654321" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "确认注销" }));
    expect(await within(dialog).findByRole("button", { name: "放弃权益并注销" })).toBeInTheDocument();
    expect(
      within(dialog).getByText("你的账户仍有余额或有效会员权益，注销后将被自动放弃。"),
    ).toBeInTheDocument();
    expect(message()).toHaveTextContent("若确认放弃，请再次点击「确认注销」");

    // Reopening starts over: no force, no code.
    fireEvent.click(within(dialog).getByRole("button", { name: "暂不注销" }));
    fireEvent.click(action("账号注销"));
    dialog = screen.getByRole("dialog", { name: "注销账号" });
    expect(within(dialog).getByRole("button", { name: "确认注销" })).toBeInTheDocument();
    expect(within(dialog).getByPlaceholderText("6 位验证码")).toHaveValue("");

    fireEvent.change(within(dialog).getByPlaceholderText("6 位验证码"), { target: { value: "654321" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "确认注销" }));
    fireEvent.click(await within(dialog).findByRole("button", { name: "放弃权益并注销" }));
    expect(await screen.findByText("home page")).toBeInTheDocument();
    expect(bodies(platform.seen, "/api/user/deactivate")).toEqual([
      { code: "654321", force: false },
      { code: "654321", force: false },
      { code: "654321", force: true },
    ]);
    expect(refusals).toBe(2);
    expect(getToken()).toBeNull();
    expect(getPhone()).toBeNull();
  });

  it("shares one resend countdown between the phone and the deactivation dialogs", async () => {
    await loggedInAs("13812345678");
    stubFetch(routes({ "POST /api/auth/sms": {} }));
    renderPage();
    await screen.findByText("-10");
    vi.useFakeTimers({ shouldAdvanceTime: true });
    fireEvent.click(action("换绑手机号"));
    let dialog = screen.getByRole("dialog", { name: "换绑手机号" });
    fireEvent.change(within(dialog).getByPlaceholderText("11 位手机号"), {
      target: { value: "13900001111" },
    });
    fireEvent.click(within(dialog).getByRole("button", { name: "发送验证码" }));
    await waitFor(() => expect(message()).toHaveTextContent("验证码已发送，请注意查收"));
    fireEvent.click(within(dialog).getByRole("button", { name: "取消" }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5000);
    });
    fireEvent.click(action("账号注销"));
    dialog = screen.getByRole("dialog", { name: "注销账号" });
    expect(within(dialog).getByRole("button", { name: /^5[45]s$/ })).toBeDisabled();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(60_000);
    });
    expect(within(dialog).getByRole("button", { name: "发送验证码" })).toBeEnabled();
  });

  it("exports the account under its id and the time, and shows the failure text otherwise", async () => {
    await loggedInAs();
    let fail = false;
    stubFetch(
      routes({
        "GET /api/user/export": () =>
          fail ? json({ detail: "导出太频繁" }, 429) : json({ account: { user_id: 42 } }),
      }),
    );
    const created = vi.spyOn(URL, "createObjectURL").mockReturnValue("blob:export");
    vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
    const names: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download);
    });
    renderPage();
    await screen.findByText("-10");
    fireEvent.click(action("数据导出"));
    await waitFor(() => expect(message()).toHaveTextContent("数据已导出（含账户/账单/订单）"));
    expect(names).toHaveLength(1);
    expect(names[0]).toMatch(/^orvane-user-42-\d{13}\.json$/);
    const blob = created.mock.calls[0][0] as Blob;
    expect(blob.type).toBe("application/json");
    expect(await readBlob(blob)).toBe('{\n  "account": {\n    "user_id": 42\n  }\n}');

    fail = true;
    fireEvent.click(action("数据导出"));
    await waitFor(() => expect(message()).toHaveTextContent("导出太频繁"));
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(message()).toBeNull();
  });

  it("opens the help centre from the legal row", async () => {
    await loggedInAs();
    stubFetch(routes());
    renderPage();
    await screen.findByText("-10");
    fireEvent.click(action("用户协议与隐私政策"));
    expect(screen.getByText("help page")).toBeInTheDocument();
  });
});
