/**
 * The script of a streamed document. While an option's code still grows, its frame is not given a
 * whole new page at every change it takes: it loads once a small document with this script, which
 * opens the frame's document and writes the code into it part by part as it grows, so the browser
 * parses, lays out and paints only what is new, as for a page that arrives over the network. The
 * last write closes the document; the page's load events fire then. Self-contained on purpose: its
 * source text is what goes into the frame.
 *
 * A write is taken only from the parent window and only where it continues what has been written
 * (`at`), so a write meant for an earlier load of the frame is dropped. `restore` runs after the
 * opening and after every write: opening a document takes away every listener of its window and
 * document, and what a helper had put into the document.
 *
 * Until the last write the document's scroll bars are hidden, by a sheet adopted outside its markup:
 * a growing page would otherwise redraw its bar at every write, for a bar nobody uses meanwhile.
 */
function frameWriter(token: string, restore: (() => void) | null, announce: boolean) {
  const KEY = "__plm";
  // Taken before any written script runs: a page may shadow them later.
  const up = window.parent;
  const doc = document;
  const open = doc.open.bind(doc);
  const write = doc.write.bind(doc);
  const close = doc.close.bind(doc);
  let opened = false;
  let closed = false;
  let written = 0;
  let noBars: CSSStyleSheet | null = null;
  try {
    noBars = new CSSStyleSheet();
    noBars.replaceSync("html{scrollbar-width:none}html::-webkit-scrollbar{display:none}");
  } catch {
    noBars = null;
  }
  const hideBars = (hide: boolean) => {
    if (!noBars || !Array.isArray(doc.adoptedStyleSheets)) return;
    const others = doc.adoptedStyleSheets.filter((sheet) => sheet !== noBars);
    doc.adoptedStyleSheets = hide ? [...others, noBars] : others;
  };

  const onMessage = (event: MessageEvent) => {
    const data = event.data;
    if (event.source !== up || !data || data[KEY] !== 1 || data.type !== "write") return;
    if (closed || data.at !== written || typeof data.text !== "string") return;
    if (!opened) {
      opened = true;
      open();
      window.addEventListener("message", onMessage);
    }
    restore?.();
    write(data.text);
    written += data.text.length;
    restore?.();
    hideBars(data.end !== true);
    if (data.end === true) {
      closed = true;
      close();
    }
    up.postMessage({ [KEY]: 1, token, type: "written", length: written, end: closed }, "*");
  };
  window.addEventListener("message", onMessage);
  if (announce) up.postMessage({ [KEY]: 1, token, type: "ready" }, "*");
}

/** Script text that nothing in it can end early. */
export function scriptElement(source: string): string {
  return `<script>${source.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--")}</script>`;
}

/**
 * A streamed document's own page: `helper` is the source of an expression that sets up the rest of
 * the frame's helpers and yields their restore function (or null); without one the writer itself
 * reports that the frame is ready.
 */
export function streamedDocument(token: string, helper: string | null = null): string {
  const source = `(${frameWriter.toString()})(${JSON.stringify(token)}, ${helper ?? "null"}, ${helper === null});`;
  return `<!DOCTYPE html><html><head>${scriptElement(source)}</head><body></body></html>`;
}
