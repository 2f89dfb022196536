import type { ReactNode } from "react";
import { DialogFrame } from "@/shared/account/DialogFrame";
import { maskPhone } from "./profileFormat";
import type { ProfilePageState } from "./useProfilePage";

// The page has a dark look, so its dialogs follow it: fields and buttons get their own dark colours.
const input =
  "w-full rounded-lg border border-zinc-300 px-3 py-2 text-sm outline-none focus:border-violet-500 dark:border-zinc-700 dark:bg-zinc-800";
const primary = "rounded-lg bg-violet-600 px-4 py-2 text-sm text-white disabled:opacity-50";
const secondary = "rounded-lg border border-zinc-300 px-4 py-2 text-sm dark:border-zinc-600";

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="mb-3 block text-sm">
      <span className="mb-1 block text-zinc-600 dark:text-zinc-300">{label}</span>
      {children}
    </label>
  );
}

/** The resend button of both code dialogs; they share one countdown. */
function SendCodeButton({ state, onClick }: { state: ProfilePageState; onClick: () => void }) {
  return (
    <button
      type="button"
      className={`${secondary} shrink-0 whitespace-nowrap disabled:opacity-50`}
      disabled={state.busy || state.countdown > 0}
      onClick={onClick}
    >
      {state.countdown > 0 ? `${state.countdown}s` : "发送验证码"}
    </button>
  );
}

function Buttons({
  cancel,
  confirm,
  busyLabel,
  state,
  onCancel,
  onConfirm,
  danger,
}: {
  cancel: string;
  confirm: string;
  busyLabel: string;
  state: ProfilePageState;
  onCancel: () => void;
  onConfirm: () => void;
  danger?: boolean;
}) {
  return (
    <div className="mt-5 flex justify-end gap-2">
      <button type="button" className={secondary} onClick={onCancel}>
        {cancel}
      </button>
      <button
        type="button"
        className={danger ? primary.replace("bg-violet-600", "bg-red-600") : primary}
        disabled={state.busy}
        onClick={onConfirm}
      >
        {state.busy ? busyLabel : confirm}
      </button>
    </div>
  );
}

export function InvoiceDialog({ state }: { state: ProfilePageState }) {
  const { invoice, setInvoice } = state;
  return (
    <DialogFrame
      open={state.dialog === "invoice"}
      onClose={state.closeDialog}
      title="发票申请"
      subtitle="电子普通发票 · 开票主体：维墨科技有限公司"
      width={448}
    >
      <Field label="发票抬头 *">
        <input
          className={input}
          placeholder="个人 / 企业名称"
          value={invoice.title}
          onChange={(e) => setInvoice({ ...invoice, title: e.target.value })}
        />
      </Field>
      <Field label="税号（企业必填）">
        <input
          className={input}
          placeholder="统一社会信用代码"
          value={invoice.taxNo}
          onChange={(e) => setInvoice({ ...invoice, taxNo: e.target.value })}
        />
      </Field>
      <Field label="接收邮箱 *">
        <input
          className={input}
          placeholder="电子发票发送到此邮箱"
          value={invoice.email}
          onChange={(e) => setInvoice({ ...invoice, email: e.target.value })}
        />
      </Field>
      <Buttons
        cancel="取消"
        confirm="提交申请"
        busyLabel="提交中…"
        state={state}
        onCancel={state.closeDialog}
        onConfirm={() => void state.submitInvoice()}
      />
    </DialogFrame>
  );
}

export function PhoneDialog({ state }: { state: ProfilePageState }) {
  return (
    <DialogFrame
      open={state.dialog === "phone"}
      onClose={state.closeDialog}
      title="换绑手机号"
      subtitle="验证码将发送到新手机号，验证通过后完成换绑"
      width={448}
    >
      <Field label="新手机号">
        <div className="flex gap-2">
          <input
            className={input}
            placeholder="11 位手机号"
            inputMode="numeric"
            value={state.newPhone}
            onChange={(e) => state.setNewPhone(e.target.value)}
          />
          <SendCodeButton state={state} onClick={() => void state.sendPhoneCode()} />
        </div>
      </Field>
      <Field label="短信验证码">
        <input
          className={input}
          placeholder="6 位验证码"
          inputMode="numeric"
          value={state.phoneCode}
          onChange={(e) => state.setPhoneCode(e.target.value)}
        />
      </Field>
      <Buttons
        cancel="取消"
        confirm="确认换绑"
        busyLabel="提交中…"
        state={state}
        onCancel={state.closeDialog}
        onConfirm={() => void state.confirmPhoneChange()}
      />
    </DialogFrame>
  );
}

export function DeactivateDialog({ state }: { state: ProfilePageState }) {
  return (
    <DialogFrame
      open={state.dialog === "logout"}
      onClose={state.closeDialog}
      title="注销账号"
      tone="danger"
      width={448}
    >
      <p className="text-sm leading-6 text-zinc-600 dark:text-zinc-300">
        注销后：账户余额、剩余点数、会员权益将无法使用；个人信息将被删除或匿名化（依《个人信息保护法》第47条）。确认注销前请先导出需要保留的数据。
      </p>
      {state.force && (
        <p className="mt-3 rounded-lg bg-amber-50 px-3 py-2 text-sm text-amber-700 dark:bg-amber-950/60 dark:text-amber-300">
          你的账户仍有余额或有效会员权益，注销后将被自动放弃。
        </p>
      )}
      <div className="mt-4">
        <Field label={`短信验证码（发送至 ${maskPhone(state.phone ?? "")}）`}>
          <div className="flex gap-2">
            <input
              className={input}
              placeholder="6 位验证码"
              inputMode="numeric"
              value={state.deactivateCode}
              onChange={(e) => state.setDeactivateCode(e.target.value)}
            />
            <SendCodeButton state={state} onClick={() => void state.sendDeactivationCode()} />
          </div>
        </Field>
      </div>
      <Buttons
        cancel="暂不注销"
        confirm={state.force ? "放弃权益并注销" : "确认注销"}
        busyLabel="处理中…"
        state={state}
        danger
        onCancel={state.closeDialog}
        onConfirm={() => void state.confirmDeactivation()}
      />
    </DialogFrame>
  );
}
