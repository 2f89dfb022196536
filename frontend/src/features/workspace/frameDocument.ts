import { dropFrameLoads, loadFrameDocument, writeFrameDocument, type FrameLoadKind } from "./frameLoads";
import { scriptElement } from "./frameWriter";
import {
  commandMessage,
  HELPER_MESSAGE_KEY,
  isStaleReady,
  readReport,
  type HelperReport,
} from "./preview/helperProtocol";
import { newDocumentToken } from "./preview/selectHelper";

/** Sent to each inline-document frame before "刷新预览" reloads it; a frame that handles it cancels it. */
export const REFRESH_EVENT = "plm-refresh";

export interface FrameDocumentPages {
  /** The whole page for code that no longer grows. */
  whole: (code: string, token: string) => string;
  /** The page of a streamed document, into which the code is written as it grows (frameWriter.ts). */
  streamed: (token: string) => string;
}

/**
 * What a frame shows for empty code: a blank page that reports itself as every other document does.
 * The browser can keep a document that was still loading and drop the one set after it; a blank page
 * that said nothing would then leave the frame blank for good, unnoticed.
 */
function blankDocument(token: string): string {
  const ready = JSON.stringify({ [HELPER_MESSAGE_KEY]: 1, token, type: "ready" });
  return `<!DOCTYPE html><html><head>${scriptElement(`parent.postMessage(${ready}, "*");`)}</head><body></body></html>`;
}

interface Shown {
  token: string;
  code: string;
  /** More code may still be appended to `code`. */
  growing: boolean;
  /** What the frame was given. */
  page: string;
  streamed: boolean;
  /** How much of `code` has been sent to a streamed document; null until its writer is ready. */
  sent: number | null;
  ended: boolean;
}

/**
 * The document of one sandboxed frame of generated code. Code that still grows goes into a streamed
 * document, each taken change written after what the frame has (a change that does not continue
 * it loads a new document); code that no longer grows gets a whole page. A page is never given
 * again for unchanged code. Reports are taken only from the frame's own window and only with the
 * token of the document given last: the origin of a sandboxed frame reads "null" for every sender.
 */
export class FrameDocument {
  private shown: Shown | null = null;
  private readonly earlier = new Set<string>();

  /** `onLoad` runs whenever the frame is given a new document (not for a write into the shown one). */
  constructor(
    private readonly frame: HTMLIFrameElement,
    private readonly kind: FrameLoadKind,
    private readonly pages: FrameDocumentPages,
    private readonly onLoad: () => void = () => {},
  ) {}

  /**
   * Takes the reports of the frame's documents (`onReport` gets those of the shown one) and its
   * "刷新预览"; the returned function stops that and forgets the frame's waiting load.
   */
  listen(onReport: (report: HelperReport) => void = () => {}): () => void {
    const frame = this.frame;
    const onMessage = (event: MessageEvent) => {
      const report = this.receive(event);
      if (report) onReport(report);
    };
    const onRefresh = (event: Event) => {
      event.preventDefault();
      this.reload();
    };
    window.addEventListener("message", onMessage);
    frame.addEventListener(REFRESH_EVENT, onRefresh);
    return () => {
      window.removeEventListener("message", onMessage);
      frame.removeEventListener(REFRESH_EVENT, onRefresh);
      dropFrameLoads(frame);
    };
  }

  get token(): string | null {
    return this.shown?.token ?? null;
  }

  /** Shows `code`; `growing` while more may still be appended to it. */
  show(code: string, growing: boolean): void {
    const shown = this.shown;
    if (shown && shown.streamed && !shown.ended && code.startsWith(shown.code)) {
      shown.code = code;
      shown.growing = growing;
      this.flush();
    } else if (!shown || shown.code !== code) {
      this.load(code, growing);
    }
  }

  /** Gives the frame a new document of the code it shows; a blank frame stays as it is. */
  reload(): void {
    if (this.shown && this.shown.code !== "") this.load(this.shown.code, this.shown.growing);
  }

  private receive(event: MessageEvent): HelperReport | null {
    const shown = this.shown;
    if (!shown || event.source === null || event.source !== this.frame.contentWindow) return null;
    const report = readReport(event.data, shown.token);
    if (!report) {
      // An older document came up after a newer one was set: the browser dropped the newer one.
      if (isStaleReady(event.data, this.earlier)) this.give();
      return null;
    }
    if (report.type === "ready" && shown.streamed) {
      // A fresh writer, also when the same page was loaded again: it has nothing yet.
      shown.sent = 0;
      shown.ended = false;
      this.flush();
    }
    return report;
  }

  private load(code: string, growing: boolean): void {
    if (this.shown) this.earlier.add(this.shown.token);
    const token = newDocumentToken();
    const streamed = growing && code !== "";
    const page =
      code === ""
        ? blankDocument(token)
        : streamed
          ? this.pages.streamed(token)
          : this.pages.whole(code, token);
    this.shown = { token, code, growing, page, streamed, sent: null, ended: false };
    this.onLoad();
    // A fresh frame with nothing to show stays blank: a document set while an empty one is still
    // loading can be dropped by the browser.
    if (code === "" && !this.frame.hasAttribute("srcdoc")) return;
    this.give();
  }

  /** Sets the shown document; a blank one at once, as it costs nothing. */
  private give(): void {
    const { frame, shown } = this;
    if (!shown) return;
    loadFrameDocument(frame, this.kind, () => (frame.srcdoc = shown.page), shown.code === "");
  }

  private flush(): void {
    const shown = this.shown;
    if (!shown || shown.sent === null || shown.ended) return;
    writeFrameDocument(this.frame, this.kind, () => this.write());
  }

  /** Writes what the shown document does not have yet; at its turn, so the document may be another by then. */
  private write(): void {
    const shown = this.shown;
    if (!shown || shown.sent === null || shown.ended) return;
    const end = !shown.growing;
    if (shown.sent === shown.code.length && !end) return;
    const text = shown.code.slice(shown.sent);
    this.frame.contentWindow?.postMessage(commandMessage({ type: "write", at: shown.sent, text, end }), "*");
    shown.sent = shown.code.length;
    shown.ended = end;
  }
}
