import { CircleAlert, CircleCheck } from "lucide-react";
import type { ProfileMessage } from "./useProfilePage";

/** The page's one message; a new one replaces it. */
export function MessageBanner({ message, onDismiss }: { message: ProfileMessage; onDismiss: () => void }) {
  if (!message) return null;
  const error = message.kind === "error";
  const Icon = error ? CircleAlert : CircleCheck;
  return (
    <div
      role={error ? "alert" : "status"}
      className={`flex items-center gap-2 rounded-lg px-4 py-2 text-sm ${
        error
          ? "bg-red-50 text-red-700 dark:bg-red-950 dark:text-red-300"
          : "bg-green-50 text-green-700 dark:bg-green-950 dark:text-green-300"
      }`}
    >
      <Icon size={16} aria-hidden />
      <span className="flex-1">{message.text}</span>
      <button type="button" onClick={onDismiss} className="text-xs underline">
        关闭
      </button>
    </div>
  );
}
