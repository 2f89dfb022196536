import { useEffect, useRef, useState } from "react";
import { saveSession } from "./AuthSession";
import { DialogFrame } from "./DialogFrame";
import { loginWithSms, sendSmsCode } from "./platformApi";
import { messageOf } from "@/shared/lib/messageOf";

export const SMS_RESEND_SECONDS = 60;
const PHONE_PATTERN = /^[0-9]{6,20}$/;

export interface LoginModalProps {
  open: boolean;
  onClose: () => void;
  onLoggedIn: (phone: string) => void;
}

const inputClass =
  "w-full rounded-lg border border-zinc-300 px-3 py-2 text-sm outline-none focus:border-blue-500 dark:border-zinc-700 dark:bg-zinc-800";

/** Phone and SMS-code login. Stays mounted while closed, so fields and countdown carry over. */
export function LoginModal({ open, onClose, onLoggedIn }: LoginModalProps) {
  const [phone, setPhone] = useState("");
  const [code, setCode] = useState("");
  const [devCode, setDevCode] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const [loggingIn, setLoggingIn] = useState(false);
  const [secondsLeft, setSecondsLeft] = useState(0);

  const countdown = useRef<ReturnType<typeof setInterval> | null>(null);

  // One interval per countdown, so it keeps its pace while the dialog is hidden or redrawn.
  function startCountdown() {
    if (countdown.current !== null) clearInterval(countdown.current);
    let left = SMS_RESEND_SECONDS;
    setSecondsLeft(left);
    const timer = setInterval(() => {
      left -= 1;
      setSecondsLeft(left);
      if (left <= 0) {
        clearInterval(timer);
        if (countdown.current === timer) countdown.current = null;
      }
    }, 1000);
    countdown.current = timer;
  }

  useEffect(
    () => () => {
      if (countdown.current !== null) clearInterval(countdown.current);
    },
    [],
  );

  async function sendCode() {
    if (!PHONE_PATTERN.test(phone)) {
      setError("请输入正确的手机号");
      return;
    }
    setError(null);
    setSending(true);
    try {
      const answer = await sendSmsCode(phone);
      const dev = answer?.dev_code;
      setDevCode(typeof dev === "string" && dev !== "" ? dev : null);
      startCountdown();
    } catch (e) {
      setError(messageOf(e, "发送失败"));
    } finally {
      setSending(false);
    }
  }

  async function logIn() {
    if (code === "") {
      setError("请输入验证码");
      return;
    }
    setError(null);
    setLoggingIn(true);
    try {
      const { token } = await loginWithSms(phone, code);
      await saveSession(token, phone);
      onLoggedIn(phone);
      onClose();
    } catch (e) {
      setError(messageOf(e, "登录失败"));
    } finally {
      setLoggingIn(false);
    }
  }

  const codeButtonText = sending ? "发送中..." : secondsLeft > 0 ? `${secondsLeft}s` : "发送验证码";

  return (
    <DialogFrame open={open} onClose={onClose} title="登录 / 注册" width={380}>
      <form
        className="space-y-3"
        onSubmit={(event) => {
          event.preventDefault();
          if (!loggingIn) void logIn();
        }}
      >
        <label className="block text-sm">
          <span className="mb-1 block text-zinc-600 dark:text-zinc-300">手机号</span>
          <input
            type="tel"
            className={inputClass}
            placeholder="请输入手机号"
            value={phone}
            onChange={(e) => setPhone(e.target.value)}
            onKeyDown={(e) => {
              // Enter here asks for the code; it never submits the login with the code still empty.
              if (e.key !== "Enter" || e.nativeEvent.isComposing) return;
              e.preventDefault();
              if (!sending && secondsLeft <= 0) void sendCode();
            }}
          />
        </label>
        <div className="text-sm">
          <label htmlFor="login-sms-code" className="mb-1 block text-zinc-600 dark:text-zinc-300">
            验证码
          </label>
          <div className="flex gap-2">
            <input
              id="login-sms-code"
              type="text"
              className={inputClass}
              placeholder="请输入验证码"
              value={code}
              onChange={(e) => setCode(e.target.value)}
            />
            <button
              type="button"
              disabled={sending || secondsLeft > 0}
              onClick={() => void sendCode()}
              className="shrink-0 rounded-lg border border-blue-500 px-3 text-sm text-blue-600 disabled:border-zinc-300 disabled:text-zinc-400 dark:text-blue-400 dark:disabled:border-zinc-700 dark:disabled:text-zinc-500"
            >
              {codeButtonText}
            </button>
          </div>
        </div>
        {devCode !== null && (
          <p className="text-xs text-amber-700 dark:text-amber-400" data-testid="dev-code-notice">
            开发模式验证码：{devCode}（正式环境将通过短信发送）
          </p>
        )}
        {error !== null && (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {error}
          </p>
        )}
        <button
          type="submit"
          disabled={loggingIn}
          className="w-full rounded-lg bg-blue-600 py-2 text-sm font-medium text-white disabled:opacity-60"
        >
          {loggingIn ? "登录中..." : "登录 / 注册"}
        </button>
        <p className="text-center text-xs text-zinc-500 dark:text-zinc-400">
          微信扫码登录即将上线 · 登录即同意服务条款
        </p>
      </form>
    </DialogFrame>
  );
}
