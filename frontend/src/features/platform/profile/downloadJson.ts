import { fieldText } from "@/shared/account";

// Released on the next turn of the event loop rather than synchronously: WebKit starts fetching a
// blob download only after the click handler returns.
const RELEASE_DELAY_MS = 1000;

/** Hands a value to the webview as a JSON download through a short-lived object address. */
export function downloadJson(name: string, value: unknown): void {
  const blob = new Blob([JSON.stringify(value, null, 2)], { type: "application/json" });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), RELEASE_DELAY_MS);
  }
}

export function exportFileName(userId: unknown, now = Date.now()): string {
  return `orvane-user-${fieldText(userId) ?? ""}-${now}.json`;
}
