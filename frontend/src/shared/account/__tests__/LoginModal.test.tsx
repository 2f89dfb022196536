import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getPhone, getToken } from "../AuthSession";
import { LoginModal } from "../LoginModal";
import { PLATFORM_REQUEST_TIMEOUT_MS, PLATFORM_TIMEOUT_MESSAGE } from "../platformRequest";
import { freshProtectedStorage } from "./platformFixture";
import { json, silent, stubFetch } from "@/test/fetchStub";
import { WAIT } from "@/test/timeScale";

beforeEach(freshProtectedStorage);
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function renderLogin(open = true) {
  const onClose = vi.fn();
  const onLoggedIn = vi.fn();
  const view = render(<LoginModal open={open} onClose={onClose} onLoggedIn={onLoggedIn} />);
  const rerender = (next: boolean) =>
    view.rerender(<LoginModal open={next} onClose={onClose} onLoggedIn={onLoggedIn} />);
  return { onClose, onLoggedIn, rerender };
}

const phoneField = () => screen.getByPlaceholderText("请输入手机号");
const codeField = () => screen.getByPlaceholderText("请输入验证码");
const codeButton = () => screen.getByRole("button", { name: /发送验证码|\d+s|发送中/ });
const loginButton = () => screen.getByRole("button", { name: /^登录 \/ 注册$|登录中/ });

function type(field: HTMLElement, text: string) {
  fireEvent.change(field, { target: { value: text } });
}

describe("sending the SMS code", () => {
  it.each([
    ["12345", false],
    ["123456789012345678901", false],
    ["+8613812345678", false],
    ["138 1234 5678", false],
    ["１３８１２３４", false],
    ["", false],
    ["123456", true],
    ["12345678901234567890", true],
  ])("phone %j is sent: %s", async (phone, sent) => {
    const platform = stubFetch({ "POST /api/auth/sms": {} });
    renderLogin();
    type(phoneField(), phone);
    fireEvent.click(codeButton());
    if (sent) {
      expect(await screen.findByRole("button", { name: "60s" })).toBeDisabled();
      expect(platform.seen.map((r) => r.body)).toEqual([{ phone }]);
      expect(screen.queryByRole("alert")).toBeNull();
    } else {
      expect(screen.getByRole("alert")).toHaveTextContent("请输入正确的手机号");
      expect(platform.fetchMock).not.toHaveBeenCalled();
    }
  });

  it("counts down once a second and can be used again after sixty seconds", async () => {
    vi.useFakeTimers();
    const platform = stubFetch({ "POST /api/auth/sms": { dev_code: "246810" } });
    renderLogin();
    type(phoneField(), "13812345678");
    fireEvent.click(codeButton());
    expect(codeButton()).toHaveTextContent("发送中...");
    expect(codeButton()).toBeDisabled();
    await act(async () => {});
    expect(codeButton()).toHaveTextContent("60s");
    expect(screen.getByText(/开发模式验证码：246810（正式环境将通过短信发送）/)).toBeInTheDocument();

    await act(async () => vi.advanceTimersByTime(1000));
    expect(codeButton()).toHaveTextContent("59s");
    await act(async () => vi.advanceTimersByTime(58_000));
    expect(codeButton()).toHaveTextContent("1s");
    fireEvent.click(codeButton());
    expect(platform.fetchMock).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTime(1000));
    expect(codeButton()).toHaveTextContent("发送验证码");
    expect(codeButton()).toBeEnabled();
  });

  it("shows a failure, starts no countdown and leaves the button usable", async () => {
    stubFetch({ "POST /api/auth/sms": () => json({ detail: "发送过于频繁" }, 429) });
    renderLogin();
    type(phoneField(), "13812345678");
    fireEvent.click(codeButton());
    expect(await screen.findByRole("alert")).toHaveTextContent("发送过于频繁");
    expect(codeButton()).toHaveTextContent("发送验证码");
    expect(codeButton()).toBeEnabled();
  });

  it("hides the development-code notice when the service sends none", async () => {
    stubFetch({ "POST /api/auth/sms": { ok: true } });
    renderLogin();
    type(phoneField(), "13812345678");
    fireEvent.click(codeButton());
    await screen.findByRole("button", { name: "60s" });
    expect(screen.queryByText(/开发模式验证码/)).toBeNull();
  });
});

describe("the Enter key", () => {
  it.each([
    ["in the phone field asks for the code", "13812345678", "", "phone", ["POST /api/auth/sms"], null],
    ["in the phone field with a bad phone only says so", "12345", "", "phone", [], "请输入正确的手机号"],
    [
      "in the phone field with a code typed still asks for the code",
      "13812345678",
      "1234",
      "phone",
      ["POST /api/auth/sms"],
      null,
    ],
    ["in the code field logs in", "13812345678", "1234", "code", ["POST /api/auth/login/sms"], null],
  ])("%s", async (_, phone, code, where, sent, alert) => {
    const user = userEvent.setup();
    const platform = stubFetch({ "POST /api/auth/sms": {}, "POST /api/auth/login/sms": { token: "t" } });
    renderLogin();
    type(phoneField(), phone);
    type(codeField(), code);
    await user.click(where === "phone" ? phoneField() : codeField());
    await user.keyboard("{Enter}");
    await act(async () => {});
    expect(platform.paths()).toEqual(sent);
    if (alert) expect(screen.getByRole("alert")).toHaveTextContent(alert);
    else expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("logging in", () => {
  it("asks for the code before sending anything", () => {
    const platform = stubFetch({});
    renderLogin();
    type(phoneField(), "13812345678");
    fireEvent.click(loginButton());
    expect(screen.getByRole("alert")).toHaveTextContent("请输入验证码");
    expect(platform.fetchMock).not.toHaveBeenCalled();
  });

  it("stores the session, reports the phone and closes", async () => {
    const platform = stubFetch({ "POST /api/auth/login/sms": { token: "tok-login" } });
    const { onClose, onLoggedIn } = renderLogin();
    type(phoneField(), "138");
    type(codeField(), " 1234");
    fireEvent.click(loginButton());
    expect(loginButton()).toHaveTextContent("登录中...");
    expect(loginButton()).toBeDisabled();
    await vi.waitFor(() => expect(onClose).toHaveBeenCalled(), WAIT);
    expect(platform.seen[0].body).toEqual({ phone: "138", code: " 1234" });
    expect(onLoggedIn).toHaveBeenCalledWith("138");
    expect(onLoggedIn.mock.invocationCallOrder[0]).toBeLessThan(onClose.mock.invocationCallOrder[0]);
    expect(getToken()).toBe("tok-login");
    expect(getPhone()).toBe("138");
  });

  it.each([
    ["a refusal", () => json({ detail: "验证码错误" }, 400), "验证码错误"],
    ["a success without a token", () => json({ ok: true }), "登录失败"],
  ])("shows %s and stays open without a session", async (_name, answer, message) => {
    stubFetch({ "POST /api/auth/login/sms": answer });
    const { onClose, onLoggedIn } = renderLogin();
    type(phoneField(), "13812345678");
    type(codeField(), "1234");
    fireEvent.click(loginButton());
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    expect(onLoggedIn).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
    expect(getToken()).toBeNull();
    expect(localStorage.getItem("plo_phone")).toBeNull();
    expect(loginButton()).toBeEnabled();
  });
});

describe("a service that never answers", () => {
  it.each([
    ["sending the code", "POST /api/auth/sms", codeButton, "发送中...", "发送验证码"],
    ["logging in", "POST /api/auth/login/sms", loginButton, "登录中...", "登录 / 注册"],
  ])(
    "%s gives the button back after the time limit, with the failure shown",
    async (_, route, button, busy, idle) => {
      vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
      const platform = stubFetch({ [route]: silent });
      const { onClose, rerender } = renderLogin();
      type(phoneField(), "13812345678");
      type(codeField(), "1234");
      fireEvent.click(button());
      expect(button()).toHaveTextContent(busy);
      // Closing and reopening does not free it: only the limit does.
      rerender(false);
      rerender(true);
      await act(() => vi.advanceTimersByTimeAsync(PLATFORM_REQUEST_TIMEOUT_MS - 1));
      expect(button()).toBeDisabled();
      await act(() => vi.advanceTimersByTimeAsync(1));
      expect(button()).toHaveTextContent(idle);
      expect(button()).toBeEnabled();
      expect(screen.getByRole("alert")).toHaveTextContent(PLATFORM_TIMEOUT_MESSAGE);
      expect(onClose).not.toHaveBeenCalled();
      expect(getToken()).toBeNull();

      // Usable again: the next attempt goes out.
      fireEvent.click(button());
      expect(platform.seen).toHaveLength(2);
    },
  );
});

describe("the dialog", () => {
  it("draws nothing while closed and keeps fields, notice and error for the next opening", async () => {
    stubFetch({ "POST /api/auth/sms": { dev_code: "1357" } });
    const { onClose, rerender } = renderLogin();
    type(phoneField(), "13812345678");
    fireEvent.click(codeButton());
    await screen.findByRole("button", { name: "60s" });
    type(codeField(), "");
    fireEvent.click(loginButton());
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(onClose).toHaveBeenCalledTimes(1);

    rerender(false);
    expect(screen.queryByRole("dialog")).toBeNull();
    rerender(true);
    expect(phoneField()).toHaveValue("13812345678");
    expect(screen.getByText(/1357/)).toBeInTheDocument();
    expect(screen.getByRole("alert")).toHaveTextContent("请输入验证码");
    expect(codeButton()).toHaveTextContent(/^\d+s$/);
  });
});
