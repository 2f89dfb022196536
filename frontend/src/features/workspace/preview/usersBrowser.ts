/**
 * Inside the program's window the shell's scripts set this flag, which no page can unset. A new
 * window of the view opens nothing there; the shell opens pages in the user's web browser instead.
 */
export function insideShell(): boolean {
  return (window as unknown as { __ORVANE_SHELL__?: unknown }).__ORVANE_SHELL__ === true;
}

/** "page": the code as a page of its own; "codepen": the data of CodePen's prefill form. */
export type BrowserPageKind = "page" | "codepen";

/**
 * Hands the text to the shell's own script, which passes it on only while the user is acting:
 * call it from the press itself. The shell writes the page and tells the user when no browser
 * takes it.
 */
export function openInUsersBrowser(kind: BrowserPageKind, text: string): void {
  document.dispatchEvent(new CustomEvent(`orvane-browser-${kind}`, { detail: text }));
}
