import { NEW_TAB_URL_LIFETIME_MS } from "./constants";
import { pinBabelStandalone } from "./pinBabelStandalone";
import { insideShell, openInUsersBrowser } from "./usersBrowser";

// "<head" then ">" or white space: a "<header" does not count.
const HEAD_START = /<head(?:\s[^>]*)?>/i;
const HAS_BASE = /<base\s/i;

/** Relative addresses of the code resolve against the interface's own origin. */
export function withBaseElement(code: string, origin: string): string {
  if (HAS_BASE.test(code)) return code;
  const head = HEAD_START.exec(code);
  if (!head) return code;
  const at = head.index + head[0].length;
  return `${code.slice(0, at)}<base href="${origin}/">${code.slice(at)}`;
}

/** A custom scheme's origin may serialise as "null"; the base element needs the address itself. */
function pageOrigin(): string {
  const { origin, protocol, host } = window.location;
  return origin && origin !== "null" ? origin : `${protocol}//${host}`;
}

/**
 * Opens the code as a page of its own. Inside the shell it goes to the user's browser as a file,
 * without the base element: that browser cannot load the interface's origin, and "#" links would
 * leave the page for it. Elsewhere a new window of the page; the URL is released in any case.
 */
export function openInNewTab(code: string): void {
  const pinned = pinBabelStandalone(code);
  if (insideShell()) {
    openInUsersBrowser("page", pinned);
    return;
  }
  const page = withBaseElement(pinned, pageOrigin());
  const url = URL.createObjectURL(new Blob([page], { type: "text/html" }));
  window.open(url, "_blank");
  setTimeout(() => URL.revokeObjectURL(url), NEW_TAB_URL_LIFETIME_MS);
}
