import { TEXTS } from "./constants";

/** An http(s) address on the design tool's domain or a subdomain of it, with something after the host. */
export function isFigmaLink(text: string): boolean {
  return /^https?:\/\/(?:[a-z0-9-]+\.)*figma\.com\//i.test(text.trim());
}

export type UrlCheck = { ok: true; url: string } | { ok: false; message: string; long?: boolean };

/** The checks before a capture, in order; the first failure wins. */
export function checkCapture(address: string, apiKey: string | null | undefined): UrlCheck {
  if (!apiKey) return { ok: false, message: TEXTS.noScreenshotKey, long: true };
  const url = address.trim();
  if (url === "") return { ok: false, message: TEXTS.emptyUrl };
  if (/^file:\/\//i.test(url)) return { ok: false, message: TEXTS.fileUrl };
  if (isFigmaLink(url)) return { ok: false, message: TEXTS.figmaLink, long: true };
  return { ok: true, url };
}
