import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dropFrameLoads, loadFrameDocument, writeFrameDocument, type FrameLoadKind } from "./frameLoads";

const frames: HTMLIFrameElement[] = [];
const log: string[] = [];

function frame(name: string): HTMLIFrameElement {
  const el = document.createElement("iframe");
  el.title = name;
  frames.push(el);
  return el;
}

const load = (el: HTMLIFrameElement, kind: FrameLoadKind, doc: string) =>
  loadFrameDocument(el, kind, () => log.push(`${el.title}:${doc}`), doc === "");

beforeEach(() => {
  vi.useFakeTimers();
  log.length = 0;
});

afterEach(() => {
  for (const el of frames.splice(0)) dropFrameLoads(el);
  vi.useRealTimers();
});

describe("document loads of the page's frames", () => {
  it("lets miniatures load one at a time, each after the last one's load and a frame, the preview never waiting", () => {
    const [a, b, c, preview] = [frame("a"), frame("b"), frame("c"), frame("preview")];
    load(a, "miniature", "1");
    load(b, "miniature", "1");
    load(c, "miniature", "1");
    load(preview, "preview", "1");
    expect(log).toEqual(["a:1", "preview:1"]);

    a.dispatchEvent(new Event("load"));
    vi.advanceTimersByTime(100);
    expect(log).toEqual(["a:1", "preview:1"]);
    preview.dispatchEvent(new Event("load"));
    vi.advanceTimersByTime(100);
    expect(log).toEqual(["a:1", "preview:1", "b:1"]);
    b.dispatchEvent(new Event("load"));
    vi.advanceTimersByTime(100);
    expect(log).toEqual(["a:1", "preview:1", "b:1", "c:1"]);
  });

  it("keeps only a frame's newest waiting document, and sets an empty one at once", () => {
    const [a, b] = [frame("a"), frame("b")];
    load(a, "miniature", "1");
    load(b, "miniature", "1");
    load(b, "miniature", "2");
    load(b, "miniature", "");
    load(b, "miniature", "3");
    expect(log).toEqual(["a:1", "b:"]);
    a.dispatchEvent(new Event("load"));
    expect(log).toEqual(["a:1", "b:"]);
    vi.advanceTimersByTime(100);
    expect(log).toEqual(["a:1", "b:", "b:3"]);
  });

  it.each([
    ["whose load event never comes (a page waiting for outside files)", () => vi.advanceTimersByTime(150)],
    ["that goes away", (a: HTMLIFrameElement) => dropFrameLoads(a)],
  ])("lets the next go after a frame %s", (_name, end) => {
    const [a, b] = [frame("a"), frame("b")];
    load(a, "miniature", "1");
    load(b, "miniature", "1");
    vi.advanceTimersByTime(140);
    expect(log).toEqual(["a:1"]);
    end(a);
    vi.advanceTimersByTime(100);
    expect(log).toEqual(["a:1", "b:1"]);
  });

  it("gives writes the same turns, each done once made, a miniature's only after a drawn frame", () => {
    const [a, b, preview] = [frame("a"), frame("b"), frame("preview")];
    const write = (el: HTMLIFrameElement, kind: FrameLoadKind, text: string) =>
      writeFrameDocument(el, kind, () => log.push(`${el.title}+${text}`));
    write(preview, "preview", "1");
    write(a, "miniature", "1");
    write(a, "miniature", "2");
    write(preview, "preview", "2");
    load(b, "miniature", "doc");
    expect(log).toEqual(["preview+1", "preview+2"]);
    // One drawn frame (16 ms here) lets one miniature go.
    vi.advanceTimersByTime(17);
    expect(log).toEqual(["preview+1", "preview+2", "a+2"]);
    vi.advanceTimersByTime(17);
    expect(log).toEqual(["preview+1", "preview+2", "a+2", "b:doc"]);
    // A load holds the turn until its load event, a write waits behind it.
    write(a, "miniature", "3");
    vi.advanceTimersByTime(100);
    expect(log).toHaveLength(4);
    b.dispatchEvent(new Event("load"));
    vi.advanceTimersByTime(100);
    expect(log.at(-1)).toBe("a+3");
  });

  it("drops the waiting document of a frame that goes", () => {
    const [a, b] = [frame("a"), frame("b")];
    load(a, "miniature", "1");
    load(b, "miniature", "1");
    dropFrameLoads(b);
    a.dispatchEvent(new Event("load"));
    vi.advanceTimersByTime(1000);
    expect(log).toEqual(["a:1"]);
  });
});
