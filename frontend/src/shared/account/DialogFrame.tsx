import * as Dialog from "@radix-ui/react-dialog";
import { createContext, useContext, type ReactNode } from "react";

/** True where the dialogs open over a page without a dark look (the platform home). */
export const LightDialogs = createContext(false);

interface DialogFrameProps {
  open: boolean;
  onClose: () => void;
  title: string;
  /** A grey line under the title. */
  subtitle?: string;
  /** "danger" draws the title in red, for actions that cannot be undone. */
  tone?: "normal" | "danger";
  /** Panel width in px. */
  width: number;
  children: ReactNode;
}

/**
 * The centred white panel over a darkened page shared by the account dialogs. Only the close button
 * and Escape close it: a stray click beside a payment code must not hide it.
 */
export function DialogFrame({
  open,
  onClose,
  title,
  subtitle,
  tone = "normal",
  width,
  children,
}: DialogFrameProps) {
  const light = useContext(LightDialogs);
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content
          aria-describedby={undefined}
          onInteractOutside={(event) => event.preventDefault()}
          style={{ width }}
          className={`${light ? "light " : ""}fixed left-1/2 top-1/2 z-50 max-w-[calc(100vw-2rem)] -translate-x-1/2 -translate-y-1/2 rounded-xl bg-white p-6 text-zinc-800 shadow-xl focus:outline-none dark:bg-zinc-900 dark:text-zinc-100`}
        >
          <div className="mb-4 flex items-start justify-between">
            <div>
              <Dialog.Title
                className={`text-lg font-semibold ${tone === "danger" ? "text-red-600 dark:text-red-400" : ""}`}
              >
                {title}
              </Dialog.Title>
              {subtitle && <p className="mt-1 text-xs text-zinc-500">{subtitle}</p>}
            </div>
            <button
              type="button"
              aria-label="关闭"
              onClick={onClose}
              className="rounded px-2 text-zinc-500 hover:text-zinc-700 dark:text-zinc-400 dark:hover:text-zinc-100"
            >
              ✕
            </button>
          </div>
          {children}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
