import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AccountStrip } from "../AccountStrip";
import { getToken, saveSession } from "../AuthSession";
import { freshProtectedStorage, loggedInAs } from "./platformFixture";
import { json, stubFetch, text } from "@/test/fetchStub";

beforeEach(freshProtectedStorage);
afterEach(() => vi.unstubAllGlobals());

const status = (fields: Record<string, unknown>) => ({
  balance: 120,
  is_vip: false,
  free_quota_total: 5,
  free_used_total: 2,
  ...fields,
});

describe("AccountStrip, logged in", () => {
  it.each([
    ["a member never sees the free count", status({ is_vip: true }), true, null],
    ["a non-member sees what is left", status({}), false, "免费剩 3 次"],
    ["a non-member with all used sees none", status({ free_used_total: 5 }), false, null],
    ["a non-member over the quota sees none", status({ free_used_total: 9 }), false, null],
  ])("%s", async (_name, answer, badge, free) => {
    await loggedInAs();
    stubFetch({ "GET /api/user/status": answer });
    render(<AccountStrip />);
    expect(await screen.findByText("120 点")).toBeInTheDocument();
    expect(screen.queryByText("月卡会员") !== null).toBe(badge);
    if (free) expect(screen.getByText(free)).toBeInTheDocument();
    else expect(screen.queryByText(/免费剩/)).toBeNull();
    expect(screen.getByRole("button", { name: "退出" })).toHaveAttribute("title", "13812345678");
  });

  // Raw bodies, so that figures JSON cannot carry from here (1e999 reads as Infinity) arrive as sent.
  it.each([
    [
      "is_vip as a text",
      '{"balance":120,"is_vip":"true","free_quota_total":5,"free_used_total":2}',
      "120 点",
      false,
      "免费剩 3 次",
    ],
    [
      "is_vip as a number",
      '{"balance":120,"is_vip":1,"free_quota_total":5,"free_used_total":2}',
      "120 点",
      false,
      "免费剩 3 次",
    ],
    [
      "is_vip false as a text",
      '{"balance":120,"is_vip":"false","free_quota_total":5,"free_used_total":2}',
      "120 点",
      false,
      "免费剩 3 次",
    ],
    ["an infinite balance", '{"balance":1e999,"is_vip":true}', "— 点", true, null],
    ["a balance beyond exact figures", '{"balance":1e308,"is_vip":false}', "— 点", false, null],
    ["a balance as a text", '{"balance":"120","is_vip":false}', "— 点", false, null],
    ["a balance as a record", '{"balance":{"v":1},"is_vip":false}', "— 点", false, null],
    [
      "an infinite quota",
      '{"balance":0,"is_vip":false,"free_quota_total":1e999,"free_used_total":0}',
      "0 点",
      false,
      null,
    ],
    [
      "a negative use",
      '{"balance":0,"is_vip":false,"free_quota_total":3,"free_used_total":-1e999}',
      "0 点",
      false,
      null,
    ],
    [
      "counts as texts",
      '{"balance":0,"is_vip":false,"free_quota_total":"5","free_used_total":"2"}',
      "0 点",
      false,
      null,
    ],
    [
      "fractional counts",
      '{"balance":0,"is_vip":false,"free_quota_total":2.5,"free_used_total":1}',
      "0 点",
      false,
      null,
    ],
    ["a list for a body", "[1,2,3]", "— 点", false, null],
  ])("reads a status with %s as the types it should have", async (_name, body, balance, badge, free) => {
    await loggedInAs();
    const platform = stubFetch({ "GET /api/user/status": () => text(body) });
    render(<AccountStrip />);
    await waitFor(() => expect(platform.fetchMock).toHaveBeenCalledTimes(1));
    await platform.answersRead();
    await act(() => new Promise((done) => setTimeout(done, 0)));
    expect(screen.getByTestId("account-balance")).toHaveTextContent(balance);
    expect(screen.queryByText("月卡会员") !== null).toBe(badge);
    if (free) expect(screen.getByText(free)).toBeInTheDocument();
    else expect(screen.queryByText(/免费剩/)).toBeNull();
  });

  it.each([
    ["a server error", () => json({ detail: "登录已失效" }, 500)],
    ["a refusal other than 401", () => json({ detail: "登录已失效" }, 403)],
    ["an unreachable service", () => Promise.reject(new TypeError("Failed to fetch"))],
  ])("shows — for %s and stays logged in", async (_, answer) => {
    await loggedInAs();
    const platform = stubFetch({ "GET /api/user/status": answer });
    render(<AccountStrip />);
    await waitFor(() => expect(platform.fetchMock).toHaveBeenCalledTimes(1));
    expect(await screen.findByText("— 点")).toBeInTheDocument();
    expect(screen.queryByText(/免费剩/)).toBeNull();
    expect(screen.queryByText("登录已失效")).toBeNull();
    expect(screen.getByRole("button", { name: "充值" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "退出" })).toBeInTheDocument();
    expect(getToken()).toBe("tok-strip-1");
  });

  it("ends the session when the service refuses the token with 401, and offers the login", async () => {
    await loggedInAs();
    stubFetch({ "GET /api/user/status": () => json({ detail: "登录已失效" }, 401) });
    const onLoginStateChange = vi.fn();
    render(<AccountStrip onLoginStateChange={onLoginStateChange} />);
    expect(await screen.findByRole("button", { name: "登录" })).toBeInTheDocument();
    expect(screen.queryByText(/点$/)).toBeNull();
    expect(screen.queryByRole("button", { name: "退出" })).toBeNull();
    expect(getToken()).toBeNull();
    expect(localStorage.getItem("plo_phone")).toBeNull();
    expect(onLoginStateChange).toHaveBeenCalledTimes(1);
  });

  it("logs out without a request and tells its host", async () => {
    await loggedInAs();
    const platform = stubFetch({ "GET /api/user/status": status({}) });
    const onLoginStateChange = vi.fn();
    render(<AccountStrip onLoginStateChange={onLoginStateChange} />);
    await screen.findByText("120 点");
    fireEvent.click(screen.getByRole("button", { name: "退出" }));
    expect(screen.getByRole("button", { name: "登录" })).toBeInTheDocument();
    expect(screen.queryByText(/点$/)).toBeNull();
    expect(getToken()).toBeNull();
    expect(localStorage.getItem("plo_phone")).toBeNull();
    expect(onLoginStateChange).toHaveBeenCalledTimes(1);
    expect(platform.paths()).toEqual(["GET /api/user/status"]);
  });
});

describe("AccountStrip, logged out", () => {
  it("shows only the login button and asks nothing", () => {
    localStorage.setItem("plo_phone", "13812345678"); // a phone without a token is not a session
    const platform = stubFetch({});
    render(<AccountStrip />);
    expect(screen.getByRole("button", { name: "登录" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "充值" })).toBeNull();
    expect(platform.fetchMock).not.toHaveBeenCalled();
  });

  it("logs in through its dialog, then fetches the status and tells its host", async () => {
    stubFetch({
      "POST /api/auth/login/sms": { token: "tok-strip" },
      "GET /api/user/status": status({ balance: 7 }),
    });
    const onLoginStateChange = vi.fn();
    render(<AccountStrip onLoginStateChange={onLoginStateChange} />);
    fireEvent.click(screen.getByRole("button", { name: "登录" }));
    fireEvent.change(screen.getByPlaceholderText("请输入手机号"), { target: { value: "13900001111" } });
    fireEvent.change(screen.getByPlaceholderText("请输入验证码"), { target: { value: "1234" } });
    fireEvent.click(screen.getByRole("button", { name: "登录 / 注册" }));
    expect(await screen.findByText("7 点")).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("button", { name: "退出" })).toHaveAttribute("title", "13900001111");
    expect(onLoginStateChange).toHaveBeenCalledTimes(1);
  });

  it("drops a status answer that arrives after the logout", async () => {
    await saveSession("tok-slow", "13812345678");
    let answer!: (r: Response) => void;
    stubFetch({ "GET /api/user/status": () => new Promise<Response>((r) => (answer = r)) });
    render(<AccountStrip />);
    fireEvent.click(screen.getByRole("button", { name: "退出" }));
    answer(json(status({ is_vip: true })));
    await new Promise((r) => setTimeout(r, 0));
    expect(screen.queryByText("月卡会员")).toBeNull();
    expect(screen.getByRole("button", { name: "登录" })).toBeInTheDocument();
  });
});
