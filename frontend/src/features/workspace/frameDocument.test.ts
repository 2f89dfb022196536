import { afterEach, describe, expect, it, vi } from "vitest";
import { FrameDocument, REFRESH_EVENT } from "./frameDocument";
import type { HelperReport } from "./preview/helperProtocol";

// jsdom gives a connected frame a window but runs nothing in it: the test plays its writer.
interface Setup {
  frame: HTMLIFrameElement;
  doc: FrameDocument;
  /** The documents the frame was given, in order. */
  pages: string[];
  /** The writes posted to the frame, in order. */
  writes: Array<{ at: number; text: string; end: boolean }>;
  reports: HelperReport[];
  loads: number;
  /** A report from the frame's window with the given token (the shown document's by default). */
  report: (data: Record<string, unknown>, token?: string | null) => void;
}

const stops: Array<() => void> = [];

/** Plays the browser showing `page` in the frame: its scripts run, and what they post comes from the frame. */
function runInFrame(s: Setup, page: string) {
  const parent = {
    postMessage: (data: unknown) =>
      window.dispatchEvent(new MessageEvent("message", { data, source: s.frame.contentWindow })),
  };
  for (const [, source] of page.matchAll(/<script>([\s\S]*?)<\/script>/g)) {
    new Function("parent", source)(parent);
  }
}

function setup(): Setup {
  const frame = document.createElement("iframe");
  document.body.appendChild(frame);
  const s: Setup = {
    frame,
    doc: null as unknown as FrameDocument,
    pages: [],
    writes: [],
    reports: [],
    loads: 0,
    report: (data, token = s.doc.token) =>
      window.dispatchEvent(
        new MessageEvent("message", { data: { __plm: 1, token, ...data }, source: frame.contentWindow }),
      ),
  };
  vi.spyOn(frame, "srcdoc", "set").mockImplementation((page: string) => {
    s.pages.push(page);
    frame.setAttribute("srcdoc", page);
  });
  vi.spyOn(frame.contentWindow!, "postMessage").mockImplementation((message: unknown) => {
    const { type, at, text, end } = message as Record<string, unknown>;
    if (type === "write") s.writes.push({ at: at as number, text: text as string, end: end as boolean });
  });
  s.doc = new FrameDocument(
    frame,
    "preview",
    { whole: (code, token) => `whole:${token}:${code}`, streamed: (token) => `streamed:${token}` },
    () => (s.loads += 1),
  );
  stops.push(s.doc.listen((r) => s.reports.push(r)));
  return s;
}

afterEach(() => {
  for (const stop of stops.splice(0)) stop();
  document.body.innerHTML = "";
  vi.restoreAllMocks();
});

describe("the document of a frame of generated code", () => {
  it("writes growing code into one streamed document once its writer is ready, and closes it with the last part", () => {
    const s = setup();
    s.doc.show("<p>a", true);
    expect(s.pages).toEqual([`streamed:${s.doc.token}`]);
    s.doc.show("<p>ab", true);
    expect(s.writes).toEqual([]);

    s.report({ type: "ready" });
    expect(s.writes).toEqual([{ at: 0, text: "<p>ab", end: false }]);
    s.doc.show("<p>abc</p>", true);
    s.doc.show("<p>abc</p>", false);
    expect(s.writes.slice(1)).toEqual([
      { at: 5, text: "c</p>", end: false },
      { at: 10, text: "", end: true },
    ]);
    expect([s.pages.length, s.loads]).toEqual([1, 1]);
    expect(s.reports).toEqual([{ type: "ready" }]);

    // The same code again changes nothing; more code after the end needs a new document.
    s.doc.show("<p>abc</p>", false);
    s.doc.show("<p>abc</p><p>d", true);
    expect([s.pages.length, s.writes.length, s.loads]).toEqual([2, 3, 2]);
  });

  it.each([
    ["code that does not continue the shown code", "<p>other", true, `streamed:`],
    ["code that no longer grows and is not the shown code", "<p>other</p>", false, "whole:"],
  ])("loads a new document for %s", (_, next, growing, page) => {
    const s = setup();
    s.doc.show("<p>first", true);
    s.report({ type: "ready" });
    const before = s.doc.token;
    s.doc.show(next, growing);
    expect(s.pages).toHaveLength(2);
    expect(s.pages[1].startsWith(page + s.doc.token)).toBe(true);
    expect(s.doc.token).not.toBe(before);
    // The earlier writer's reports are no longer taken.
    s.report({ type: "escape" }, before);
    expect(s.reports).toEqual([{ type: "ready" }]);
  });

  it("gives code that no longer grows a whole page, and never gives the same code again", () => {
    const s = setup();
    s.doc.show("<p>done</p>", false);
    s.doc.show("<p>done</p>", true);
    expect(s.pages).toEqual([`whole:${s.doc.token}:<p>done</p>`]);
    s.report({ type: "ready" });
    expect(s.writes).toEqual([]);
  });

  it("writes everything again to a writer that comes up again, and gives the page again when the browser dropped it", () => {
    const s = setup();
    s.doc.show("<p>a", true);
    const first = s.doc.token;
    s.report({ type: "ready" });
    // The same page loaded again (a miniature's refresh fallback): its writer starts empty.
    s.report({ type: "ready" });
    expect(s.writes).toEqual([
      { at: 0, text: "<p>a", end: false },
      { at: 0, text: "<p>a", end: false },
    ]);

    s.doc.show("<p>x", true);
    // The earlier document reports ready after the newer one was set: the newer one was dropped.
    s.report({ type: "ready" }, first);
    expect(s.pages).toEqual([`streamed:${first}`, `streamed:${s.doc.token}`, `streamed:${s.doc.token}`]);
    expect(s.loads).toBe(2);
  });

  it("blanks a frame with a page that names its document, so a blank page kept in place of a newer one is noticed", () => {
    const s = setup();
    s.doc.show("<p>one</p>", false);
    s.doc.show("", true);
    const blank = s.pages[1];
    s.doc.show("<p>two</p>", false);
    // The next version was set while the blank page still loaded, and the browser kept the blank page.
    runInFrame(s, blank);
    expect(s.pages.slice(2)).toEqual(Array(2).fill(`whole:${s.doc.token}:<p>two</p>`));

    // Shown as set, a blank page is the frame's document: nothing more is given, and a refresh
    // has nothing to reload.
    s.doc.show("", true);
    runInFrame(s, s.pages[4]);
    s.frame.dispatchEvent(new Event(REFRESH_EVENT, { cancelable: true }));
    expect(s.pages).toHaveLength(5);
    expect(s.reports).toEqual([{ type: "ready" }]);
  });

  it("keeps a fresh frame blank for empty code, and reloads the shown code on a refresh", () => {
    const s = setup();
    s.doc.show("", true);
    expect(s.pages).toEqual([]);
    s.doc.show("<p>a", true);
    expect(s.pages).toEqual([`streamed:${s.doc.token}`]);

    const event = new Event(REFRESH_EVENT, { cancelable: true });
    s.frame.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(s.pages).toEqual([expect.stringMatching(/^streamed:/), `streamed:${s.doc.token}`]);
    expect(new Set(s.pages).size).toBe(2);
  });

  it("takes reports only from the frame's own window", () => {
    const s = setup();
    s.doc.show("<p>a", true);
    window.dispatchEvent(
      new MessageEvent("message", { data: { __plm: 1, token: s.doc.token, type: "ready" }, source: window }),
    );
    expect([s.writes, s.reports]).toEqual([[], []]);
  });
});
