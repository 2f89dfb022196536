import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../stores/appStore";
import { useProjectStore } from "../../stores/projectStore";
import { BABEL_STANDALONE_URL } from "../constants";
import { PreviewFrame } from "../PreviewFrame";
import { isSelectionAttached } from "../previewDocument";
import { PreviewToolbar } from "../PreviewToolbar";
import { areaSize, commit, postFrom, previewFrame, showProject, tokenOf, variant } from "./previewFixture";

vi.mock("react-hot-toast", () => import("@/test/toastMock"));

const settings = { editorTheme: "cobalt" };
const renderArea = () => render(<PreviewToolbar settings={settings} onOpenVersions={() => {}} />);
const app = () => useAppStore.getState();
const FACTS = {
  html: '<b class="x">hi</b>',
  tagName: "b",
  path: ["body", "b.x"],
  sameMarkupCount: 2,
  sameMarkupPosition: 2,
};

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  showProject([commit("a", 1, [variant("<p>one</p>")])], "a");
});
afterEach(() => {
  vi.useRealTimers();
  document.body.querySelectorAll(":scope > iframe").forEach((frame) => frame.remove());
});

describe("the desktop scale", () => {
  it.each([
    [1000, 600, 0.7320644216691069, "(73%)", 819.6],
    [1500, 600, 1, null, 600],
  ])("an area %d x %d px fits at %f", (width, height, scale, percent, frameHeight) => {
    areaSize(width, height);
    const onScaleChange = vi.fn();
    render(<PreviewFrame code="<p>x</p>" device="desktop" onScaleChange={onScaleChange} />);
    expect(onScaleChange).toHaveBeenLastCalledWith(scale);
    const frame = previewFrame();
    expect(frame.style.width).toBe("1366px");
    expect(parseFloat(frame.style.height)).toBeCloseTo(frameHeight, 1);
    expect(frame.style.transform).toBe(`scale(${scale})`);
    expect(frame.style.transformOrigin).toBe("top left");

    const area = renderArea();
    const fit = within(area.container).getByTitle("缩放以适应屏幕");
    if (percent) expect(fit).toHaveTextContent(`缩放${percent}`);
    else expect(fit).toHaveTextContent(/^缩放$/);
  });

  it("is 1 in actual mode and on the mobile tab, where the frame is 375 px wide", () => {
    areaSize(1000, 600);
    renderArea();
    fireEvent.click(screen.getByTitle("按原始尺寸查看（100%）"));
    expect(previewFrame().style.transform).toBe("scale(1)");
    expect(screen.getByTitle("缩放以适应屏幕")).toHaveTextContent(/^缩放$/);
    fireEvent.click(screen.getByRole("tab", { name: "手机预览" }));
    expect(previewFrame("mobile").style.width).toBe("375px");
    expect(previewFrame("mobile").style.height).toBe("600px");
    expect(document.getElementById("preview-desktop")).toBeNull();
  });
});

describe("the frame's document", () => {
  it("is set only when the pinned code differs, so an unchanged code never reloads the page", () => {
    const setter = vi.spyOn(HTMLIFrameElement.prototype, "srcdoc", "set");
    const babel = (version: string) =>
      `<p>two</p><script src="https://unpkg.com/@babel/standalone@${version}/babel.js"></script>`;
    const { rerender } = render(<PreviewFrame code="<p>one</p>" device="desktop" />);
    const at = (ms: number, code: string) => {
      act(() => vi.advanceTimersByTime(ms - Date.now()));
      rerender(<PreviewFrame code={code} device="desktop" />);
    };
    // A change undone within the interval: the code taken is the one shown.
    at(50, "<p>other</p>");
    at(100, "<p>one</p>");
    at(600, babel("7.0.0"));
    expect(setter).toHaveBeenCalledTimes(2);
    expect(previewFrame().srcdoc).toContain(`<script src="${BABEL_STANDALONE_URL}"></script>`);
    // Another Babel version pins to the same document.
    at(650, babel("7.1.2"));
    at(2000, babel("7.1.2"));
    expect(setter).toHaveBeenCalledTimes(2);
  });

  it("stays blank while there is no code, and sets a dropped document again when an older one comes up", () => {
    const { rerender } = render(<PreviewFrame code="" device="desktop" />);
    const frame = previewFrame();
    expect(frame.hasAttribute("srcdoc")).toBe(false);
    rerender(<PreviewFrame code="<p>first</p>" device="desktop" />);
    act(() => vi.advanceTimersByTime(300));
    const first = tokenOf(frame);
    rerender(<PreviewFrame code="<p>second</p>" device="desktop" />);
    const second = tokenOf(frame);
    const setter = vi.spyOn(HTMLIFrameElement.prototype, "srcdoc", "set");
    // The first document reports ready after the second was set: the browser dropped the second.
    act(() => postFrom(frame.contentWindow, { __plm: 1, token: first, type: "ready" }));
    expect(setter).toHaveBeenCalledOnce();
    expect(tokenOf(frame)).toBe(second);
    expect(frame.srcdoc).toContain("<p>second</p>");
    // The second's own ready, or anyone else's, sets nothing.
    act(() => postFrom(frame.contentWindow, { __plm: 1, token: tokenOf(frame), type: "ready" }));
    act(() => postFrom(window, { __plm: 1, token: first, type: "ready" }));
    expect(setter).toHaveBeenCalledOnce();
  });

  it("carries the helper script ahead of the page's own scripts, in an origin of its own", () => {
    renderArea();
    const frame = previewFrame();
    expect(frame.getAttribute("sandbox")).toBe("allow-scripts allow-forms allow-modals");
    expect(frame.srcdoc.indexOf(tokenOf(frame))).toBeLessThan(frame.srcdoc.indexOf("<p>one</p>"));
  });
});

describe("select mode across the frame's boundary", () => {
  const pick = (
    frame: HTMLIFrameElement,
    token = tokenOf(frame),
    source: Window | null = frame.contentWindow,
  ) => act(() => postFrom(source, { __plm: 1, token, type: "pick", seq: 1, facts: FACTS }));

  it("takes a pick only from the frame's window with the document's token, and only in select mode", () => {
    renderArea();
    const frame = previewFrame();
    pick(frame);
    expect(app().selectedElement).toBeNull();
    act(() => app().toggleInSelectAndEditMode());

    const other = document.createElement("iframe");
    document.body.appendChild(other);
    pick(frame, tokenOf(frame), other.contentWindow);
    pick(frame, tokenOf(frame), window);
    pick(frame, "0".repeat(32));
    expect(app().selectedElement).toBeNull();

    pick(frame);
    const selected = app().selectedElement!;
    expect(selected).toEqual({ ...FACTS, documentId: expect.any(String) });
    expect(isSelectionAttached(selected)).toBe(true);
  });

  it("tells the helper about the mode and the selection, and detaches a pick when a new document loads", () => {
    renderArea();
    const frame = previewFrame();
    const posted = vi.spyOn(frame.contentWindow!, "postMessage");
    const commands = () => posted.mock.calls.map(([data]) => data);

    // A document that reports ready is told the mode, which may have changed since it was set.
    act(() => postFrom(frame.contentWindow, { __plm: 1, token: tokenOf(frame), type: "ready" }));
    act(() => app().toggleInSelectAndEditMode());
    pick(frame);
    expect(commands()).toEqual([
      { __plm: 1, type: "mode", on: false },
      { __plm: 1, type: "mode", on: true },
      { __plm: 1, type: "selection", seq: 1 },
    ]);
    const selected = app().selectedElement!;

    const oldToken = tokenOf(frame);
    act(() => useProjectStore.getState().setCommitCode("a", 0, "<p>new</p>"));
    act(() => vi.advanceTimersByTime(300));
    expect(tokenOf(frame)).not.toBe(oldToken);
    expect(app().selectedElement).toBe(selected);
    expect(isSelectionAttached(selected)).toBe(false);
    // A late pick of the old document is not taken.
    act(() => app().setSelectedElement(null));
    pick(frame, oldToken);
    expect(app().selectedElement).toBeNull();

    // Escape in the frame leaves select mode.
    act(() => postFrom(frame.contentWindow, { __plm: 1, token: tokenOf(frame), type: "escape" }));
    expect(app().inSelectAndEditMode).toBe(false);
    expect(commands().at(-1)).toEqual({ __plm: 1, type: "mode", on: false });
  });

  it("leaves select mode when the head moves to another version", () => {
    showProject([commit("a", 1, [variant("<p>one</p>")]), commit("b", 2, [variant("<p>two</p>")])], "b");
    renderArea();
    act(() => app().toggleInSelectAndEditMode());
    fireEvent.click(screen.getByRole("button", { name: "上一版本" }));
    expect(useProjectStore.getState().head).toBe("a");
    expect(app().inSelectAndEditMode).toBe(false);
  });

  it("刷新预览 reloads the preview as a new document and every other non-empty inline frame", () => {
    renderArea();
    const frame = previewFrame();
    act(() => app().toggleInSelectAndEditMode());
    pick(frame);
    const selected = app().selectedElement!;
    const miniature = document.createElement("iframe");
    miniature.srcdoc = "<p>mini</p>";
    const empty = document.createElement("iframe");
    document.body.append(miniature, empty);
    const setter = vi.spyOn(HTMLIFrameElement.prototype, "srcdoc", "set");
    const before = tokenOf(frame);

    fireEvent.click(screen.getByRole("button", { name: "刷新预览" }));

    expect(tokenOf(frame)).not.toBe(before);
    expect(isSelectionAttached(selected)).toBe(false);
    expect(setter.mock.contexts.filter((c) => c === miniature)).toHaveLength(2);
    expect(miniature.srcdoc).toBe("<p>mini</p>");
    expect(setter.mock.contexts).not.toContain(empty);
  });

  it("a pick is detached once the preview frame is gone", () => {
    renderArea();
    act(() => app().toggleInSelectAndEditMode());
    pick(previewFrame());
    const selected = app().selectedElement!;
    fireEvent.click(screen.getByRole("tab", { name: /代码/ }));
    expect(document.querySelector("iframe")).toBeNull();
    expect(isSelectionAttached(selected)).toBe(false);
  });
});

describe("the toolbar", () => {
  it.each([
    ["CODING, option generating", "CODING", "generating", false],
    ["CODING, option complete", "CODING", "complete", true],
    ["CODE_READY", "CODE_READY", "generating", true],
  ] as const)("select and download under %s: %s", (_name, appState, status, shown) => {
    showProject([commit("a", 1, [variant("<p>x</p>", status)])], "a", appState);
    renderArea();
    expect(screen.queryByRole("button", { name: "Select & edit" }) !== null).toBe(shown);
    expect(screen.queryByRole("button", { name: "下载代码" }) !== null).toBe(shown);
    if (!shown) return;
    fireEvent.click(screen.getByRole("tab", { name: /代码/ }));
    expect(screen.queryByRole("button", { name: "Select & edit" })).toBeNull();
    expect(screen.getByRole("button", { name: "下载代码" })).toBeInTheDocument();
  });

  it("steps through the versions by creation time, marks the latest and opens the list", () => {
    const onOpenVersions = vi.fn();
    showProject(
      [
        commit("late", 30, [variant("3")]),
        commit("early", 10, [variant("1")]),
        commit("mid", 20, [variant("2")]),
      ],
      "early",
    );
    render(<PreviewToolbar settings={settings} onOpenVersions={onOpenVersions} />);
    const prev = screen.getByRole("button", { name: "上一版本" });
    const next = screen.getByRole("button", { name: "下一版本" });
    const label = screen.getByTitle("查看全部版本");
    expect(label).toHaveTextContent(/^版本 1$/);
    expect(prev).toBeDisabled();
    fireEvent.click(next);
    fireEvent.click(next);
    expect(useProjectStore.getState().head).toBe("late");
    expect(label).toHaveTextContent("版本 3最新");
    expect(next).toBeDisabled();
    fireEvent.click(label);
    expect(onOpenVersions).toHaveBeenCalledOnce();
  });

  it("shows the scanning screenshot while an image create has no code yet", () => {
    const inputs = { text: "", images: ["data:image/png;base64,AA=="], videos: [] };
    showProject([commit("a", 1, [variant("  ", "generating")], { inputs })], "a", "CODING");
    renderArea();
    expect(screen.getByAltText("Uploaded screenshot being analyzed")).toHaveAttribute(
      "src",
      inputs.images[0],
    );
    expect(document.querySelector("iframe")).toBeNull();
    act(() => useProjectStore.getState().setCommitCode("a", 0, "<p>first</p>"));
    expect(screen.queryByAltText("Uploaded screenshot being analyzed")).toBeNull();
    expect(previewFrame()).toBeInTheDocument();
  });
});
