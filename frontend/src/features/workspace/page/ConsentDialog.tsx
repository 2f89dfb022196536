import * as AlertDialog from "@radix-ui/react-alert-dialog";
import { useRef } from "react";
import { useNavigate } from "react-router-dom";
import { FILING_NUMBER, PRODUCT_NAME, PRODUCT_SHORT_NAME } from "../../../shared/constants";
import { requestWindowClose } from "./requestWindowClose";

interface ConsentDialogProps {
  open: boolean;
  /** Called with false when the terms are accepted. */
  onOpenChange: (open: boolean) => void;
}

const LINKS = [
  { tab: "terms", label: "《用户协议》— 服务说明 / 点数与会员 / 支付退款 / 知识产权" },
  { tab: "privacy", label: "《隐私政策》— 信息收集 / 使用 / 共享 / 您的权利 / 注销说明" },
] as const;

/** First-use terms: nothing but its own buttons closes it, and the page behind takes no input. */
export function ConsentDialog({ open, onOpenChange }: ConsentDialogProps) {
  const navigate = useNavigate();
  const agree = useRef<HTMLButtonElement>(null);
  const stay = (event: Event) => event.preventDefault();
  return (
    <AlertDialog.Root open={open}>
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="fixed inset-0 z-[60] bg-black/50" />
        <AlertDialog.Content
          onEscapeKeyDown={stay}
          // The first focus goes to agreeing: a stray Enter on the decline would end the program.
          onOpenAutoFocus={(event) => {
            event.preventDefault();
            agree.current?.focus();
          }}
          className="fixed left-1/2 top-1/2 z-[60] w-[480px] max-w-[calc(100vw-2rem)] -translate-x-1/2 -translate-y-1/2 rounded-xl bg-white p-6 text-zinc-800 shadow-xl focus:outline-none dark:bg-zinc-900 dark:text-zinc-100"
        >
          <AlertDialog.Title className="text-lg font-semibold">欢迎使用{PRODUCT_NAME}</AlertDialog.Title>
          <AlertDialog.Description className="mt-3 text-sm leading-6">
            {PRODUCT_SHORT_NAME}是由维墨科技有限公司运营的多工具 AI
            平台。使用服务前，请仔细阅读并同意以下文件：
          </AlertDialog.Description>
          <div className="mt-3 flex flex-col items-start gap-2 rounded-lg bg-zinc-100 p-3 text-sm dark:bg-zinc-800">
            {LINKS.map((link) => (
              <button
                key={link.tab}
                type="button"
                className="text-left text-violet-600 hover:underline dark:text-violet-400"
                onClick={() => navigate(`/help?tab=${link.tab}`)}
              >
                {link.label}
              </button>
            ))}
          </div>
          <p className="mt-3 text-xs text-zinc-500">
            我们仅在必要范围内收集信息，并依法保护您的个人信息。拒绝同意将无法使用本平台服务。
          </p>
          <div className="mt-5 flex justify-end gap-3">
            <AlertDialog.Cancel asChild>
              <button
                type="button"
                className="rounded-md border border-zinc-300 px-4 py-2 text-sm dark:border-zinc-600"
                onClick={requestWindowClose}
              >
                不同意
              </button>
            </AlertDialog.Cancel>
            <AlertDialog.Action asChild>
              <button
                ref={agree}
                type="button"
                className="rounded-md bg-violet-600 px-4 py-2 text-sm text-white hover:bg-violet-700"
                onClick={() => onOpenChange(false)}
              >
                同意并继续
              </button>
            </AlertDialog.Action>
          </div>
          <p className="mt-4 text-center text-xs text-zinc-500 dark:text-zinc-400">{FILING_NUMBER}</p>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
