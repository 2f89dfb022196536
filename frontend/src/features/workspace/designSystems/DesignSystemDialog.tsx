import * as Dialog from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import { Suspense } from "react";
import { lazyNamed } from "@/shared/lib/lazyNamed";
import type { DesignSystemManagerProps } from "./DesignSystemManager";

// Fetched when the dialog first opens (its content exists only while open).
const DesignSystemManager = lazyNamed(() => import("./DesignSystemManager"), "DesignSystemManager");

export interface DesignSystemDialogProps extends DesignSystemManagerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** The manager in a wide dialog; its content unmounts when closed, so each opening starts afresh. */
export function DesignSystemDialog({ open, onOpenChange, ...manager }: DesignSystemDialogProps) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content className="fixed left-1/2 top-1/2 z-50 max-h-[90vh] w-[min(720px,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 overflow-y-auto rounded-lg bg-white p-6 text-zinc-900 shadow-xl dark:bg-zinc-900 dark:text-zinc-100">
          <Dialog.Title className="text-lg font-semibold">设计系统</Dialog.Title>
          <Dialog.Description className="mb-4 mt-1 text-sm text-zinc-500">
            Define color, typography, and layout rules applied to every generation.
          </Dialog.Description>
          <Suspense fallback={<div className="h-64" />}>
            <DesignSystemManager {...manager} />
          </Suspense>
          <Dialog.Close
            aria-label="关闭"
            className="absolute right-4 top-4 rounded p-1 text-zinc-500 hover:bg-zinc-100 dark:hover:bg-zinc-800"
          >
            <X className="h-4 w-4" />
          </Dialog.Close>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
