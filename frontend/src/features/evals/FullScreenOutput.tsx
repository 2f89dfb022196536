import * as Dialog from "@radix-ui/react-dialog";
import { SandboxedFrame } from "./EvalsNavBar";

/** One output over 95% of the window, headed by its folder's name. */
export function FullScreenOutput({
  name,
  html,
  onClose,
}: {
  name: string | null;
  html: string;
  onClose: () => void;
}) {
  return (
    <Dialog.Root open={name !== null} onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/60" />
        <Dialog.Content
          aria-describedby={undefined}
          className="fixed left-[2.5vw] top-[2.5vh] z-50 flex h-[95vh] w-[95vw] flex-col rounded bg-white p-2 text-gray-900"
          style={{ colorScheme: "light" }}
        >
          <div className="mb-1 flex items-center">
            <Dialog.Title className="font-semibold">{name}</Dialog.Title>
            <Dialog.Close className="ml-auto rounded border px-2" aria-label="Close">
              ✕
            </Dialog.Close>
          </div>
          <SandboxedFrame
            title={`${name} full screen`}
            html={html}
            className="w-full flex-1 border-0 bg-white"
          />
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
