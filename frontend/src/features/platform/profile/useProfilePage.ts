import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router-dom";
import {
  PlatformError,
  SMS_RESEND_SECONDS,
  applyInvoice,
  changePhone,
  clearSession,
  deactivateAccount,
  exportUserData,
  getInvoices,
  getPhone,
  getToken,
  getTransactions,
  getUserProfile,
  saveSession,
  sendSmsCode,
  useSessionVersion,
  type Invoice,
  type Transaction,
  type UserProfile,
} from "@/shared/account";
import { isPlainObject } from "@/shared/lib/guards";
import { messageOf } from "@/shared/lib/messageOf";
import { paths } from "@/shared/paths";
import { downloadJson, exportFileName } from "./downloadJson";
import { isMobilePhone, needsForcedDeactivation } from "./profileFormat";

export type ProfileMessage = { kind: "success" | "error"; text: string } | null;
export type ProfileDialogKind = "invoice" | "phone" | "logout" | null;

export interface InvoiceFields {
  title: string;
  taxNo: string;
  email: string;
}

export const TEXTS = {
  loadFailed: "加载失败",
  invoiceMissing: "请填写发票抬头和邮箱",
  invoiceDone: "发票申请已提交，我们将在 7 个工作日内处理",
  invoiceFailed: "提交失败",
  badPhone: "手机号格式不正确",
  codeSent: "验证码已发送，请注意查收",
  sendFailed: "发送失败",
  codeFirst: "请先发送验证码",
  phoneDone: "手机号已更换",
  phoneFailed: "更换失败",
  exportDone: "数据已导出（含账户/账单/订单）",
  exportFailed: "导出失败",
  codeMissing: "请输入短信验证码",
  forceNeeded: "账户仍有余额或有效会员权益，注销后将被自动放弃。若确认放弃，请再次点击「确认注销」。",
  deactivateFailed: "注销失败",
} as const;

/** The records of a list answer; entries that are not records are left out. */
function entriesOf<T>(answer: { items?: unknown } | undefined): T[] {
  const items = answer?.items;
  return Array.isArray(items) ? (items.filter(isPlainObject) as T[]) : [];
}

/** The failure's own text (the service's words, or the webview's network error), else the action's. */
const failureText = messageOf;

function useCountdown() {
  const [seconds, setSeconds] = useState(0);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const stop = () => {
    if (timer.current !== null) clearInterval(timer.current);
    timer.current = null;
  };
  const start = useCallback(() => {
    stop();
    setSeconds(SMS_RESEND_SECONDS);
    timer.current = setInterval(() => {
      setSeconds((left) => {
        if (left <= 1) stop();
        return Math.max(0, left - 1);
      });
    }, 1000);
  }, []);
  useEffect(() => stop, []);
  return { seconds, start };
}

/**
 * Everything the account centre holds while it is open. The page follows the session store, so a
 * logout made in the header hides the account at once, and a login made there loads it.
 */
export function useProfilePage() {
  const navigate = useNavigate();
  useSessionVersion();
  const token = getToken();
  const phone = getPhone();

  const [profile, setProfile] = useState<UserProfile | null>(null);
  const [bills, setBills] = useState<Transaction[] | null>(null);
  const [invoices, setInvoices] = useState<Invoice[]>([]);
  const [message, setMessage] = useState<ProfileMessage>(null);
  const [dialog, setDialog] = useState<ProfileDialogKind>(null);
  const [busy, setBusy] = useState(false);
  const [invoice, setInvoice] = useState<InvoiceFields>({ title: "", taxNo: "", email: "" });
  const [newPhone, setNewPhone] = useState("");
  const [phoneCode, setPhoneCode] = useState("");
  const [codeSentTo, setCodeSentTo] = useState<string | null>(null);
  const [deactivateCode, setDeactivateCode] = useState("");
  const [force, setForce] = useState(false);
  const countdown = useCountdown();

  // Answers for an earlier session (a logout or another login came between) are dropped.
  const loadSeq = useRef(0);
  const load = useCallback(async () => {
    const seq = ++loadSeq.current;
    if (!getToken()) return;
    try {
      const [p, t, i] = await Promise.all([getUserProfile(), getTransactions(50, 0), getInvoices()]);
      if (seq !== loadSeq.current) return;
      // A body of another shape counts as an answer with nothing readable in it.
      setProfile(isPlainObject(p) ? p : ({} as UserProfile));
      setBills(entriesOf(t));
      setInvoices(entriesOf(i));
    } catch (error) {
      if (seq === loadSeq.current) setMessage({ kind: "error", text: failureText(error, TEXTS.loadFailed) });
    }
  }, []);

  useEffect(() => {
    loadSeq.current += 1;
    setProfile(null);
    setBills(null);
    setInvoices([]);
    if (token) void load();
    else setMessage(null);
  }, [token, load]);

  async function run(action: () => Promise<void>) {
    setBusy(true);
    try {
      await action();
    } finally {
      setBusy(false);
    }
  }

  const fail = (error: unknown, fallback: string) =>
    setMessage({ kind: "error", text: failureText(error, fallback) });

  async function submitInvoice() {
    const title = invoice.title.trim();
    const email = invoice.email.trim();
    if (title === "" || email === "") {
      setMessage({ kind: "error", text: TEXTS.invoiceMissing });
      return;
    }
    await run(async () => {
      try {
        await applyInvoice(title, invoice.taxNo.trim(), email);
      } catch (error) {
        fail(error, TEXTS.invoiceFailed);
        return;
      }
      setDialog(null);
      setMessage({ kind: "success", text: TEXTS.invoiceDone });
      setInvoice({ title: "", taxNo: "", email: "" });
      void load();
    });
  }

  async function sendCode(to: string, purpose: "phone" | "logout") {
    if (!isMobilePhone(to)) {
      setMessage({ kind: "error", text: TEXTS.badPhone });
      return;
    }
    await run(async () => {
      try {
        const answer = await sendSmsCode(to);
        if (purpose === "phone") setCodeSentTo(to);
        const dev = answer?.dev_code;
        setMessage({ kind: "success", text: dev ? `验证码已发送（开发模式：${dev}）` : TEXTS.codeSent });
        countdown.start();
      } catch (error) {
        fail(error, TEXTS.sendFailed);
      }
    });
  }

  async function confirmPhoneChange() {
    if (codeSentTo === null) {
      setMessage({ kind: "error", text: TEXTS.codeFirst });
      return;
    }
    const target = newPhone.trim();
    await run(async () => {
      try {
        await changePhone(target, phoneCode.trim());
      } catch (error) {
        fail(error, TEXTS.phoneFailed);
        return;
      }
      const current = getToken();
      if (current) await saveSession(current, target);
      setDialog(null);
      setMessage({ kind: "success", text: TEXTS.phoneDone });
      setNewPhone("");
      setPhoneCode("");
      setCodeSentTo(null);
      void load();
    });
  }

  async function exportData() {
    await run(async () => {
      try {
        const data = await exportUserData();
        downloadJson(exportFileName(profile?.user_id), data);
        setMessage({ kind: "success", text: TEXTS.exportDone });
      } catch (error) {
        fail(error, TEXTS.exportFailed);
      }
    });
  }

  function openDeactivation() {
    setDeactivateCode("");
    setForce(false);
    setDialog("logout");
  }

  async function confirmDeactivation() {
    const code = deactivateCode.trim();
    if (code === "") {
      setMessage({ kind: "error", text: TEXTS.codeMissing });
      return;
    }
    await run(async () => {
      try {
        await deactivateAccount(code, force);
      } catch (error) {
        const text = failureText(error, TEXTS.deactivateFailed);
        if (error instanceof PlatformError && needsForcedDeactivation(text)) {
          setForce(true);
          setMessage({ kind: "error", text: TEXTS.forceNeeded });
        } else {
          setMessage({ kind: "error", text });
        }
        return;
      }
      await clearSession();
      setDialog(null);
      navigate(paths.home);
    });
  }

  return {
    loggedIn: token !== null,
    phone,
    profile,
    bills,
    invoices,
    message,
    dismissMessage: () => setMessage(null),
    dialog,
    openDialog: setDialog,
    closeDialog: () => setDialog(null),
    busy,
    countdown: countdown.seconds,
    invoice,
    setInvoice,
    submitInvoice,
    newPhone,
    setNewPhone,
    phoneCode,
    setPhoneCode,
    sendPhoneCode: () => sendCode(newPhone.trim(), "phone"),
    confirmPhoneChange,
    exportData,
    deactivateCode,
    setDeactivateCode,
    force,
    openDeactivation,
    sendDeactivationCode: () => sendCode(phone ?? "", "logout"),
    confirmDeactivation,
  };
}

export type ProfilePageState = ReturnType<typeof useProfilePage>;
