import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { EditorView } from "@codemirror/view";
import copy from "copy-to-clipboard";
import toast from "react-hot-toast";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useProjectStore } from "../../stores/projectStore";
import { BABEL_STANDALONE_URL } from "../constants";
import { COPY_DONE, COPY_FAILED } from "../CodePanel";
import { exportCode } from "../exportCode";
import { codePenPrefill } from "../openInCodePen";
import { openInNewTab } from "../openInNewTab";
import { PreviewToolbar } from "../PreviewToolbar";
import { commit, showProject, variant } from "./previewFixture";

vi.mock("react-hot-toast", () => import("@/test/toastMock"));
vi.mock("copy-to-clipboard", () => ({ default: vi.fn() }));

const CODE =
  '<html><head><script src="https://unpkg.com/@babel/standalone@7.0.0/babel.min.js"></script></head></html>';

/** What the page handed to the webview's download: name and text of each saved file. */
function captureDownloads() {
  const blobs = new Map<string, Blob>();
  let n = 0;
  URL.createObjectURL = vi.fn((blob: Blob) => {
    const url = `blob:test/${n++}`;
    blobs.set(url, blob);
    return url;
  });
  URL.revokeObjectURL = vi.fn();
  const saved: Array<{ name: string; blob: Blob; attached: boolean }> = [];
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
    saved.push({ name: this.download, blob: blobs.get(this.href)!, attached: this.isConnected });
  });
  return saved;
}

// jsdom's Blob has no text(); the answer's blob is Node's, which has.
function textOf(blob: Blob): Promise<string> {
  if (typeof blob.text === "function") return blob.text();
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.readAsText(blob);
  });
}

beforeEach(() => {
  vi.mocked(toast.success).mockClear();
  vi.mocked(toast.error).mockClear();
  showProject([commit("a", 1, [variant(CODE)])], "a");
});

describe("the code tab", () => {
  const openCodeTab = () => {
    render(<PreviewToolbar settings={{ editorTheme: "espresso" }} onOpenVersions={() => {}} />);
    fireEvent.click(screen.getByRole("tab", { name: /代码/ }));
    const editor = EditorView.findFromDOM(screen.getByTestId("code-editor").querySelector(".cm-editor")!)!;
    return editor;
  };

  it.each([
    ["a copy that succeeded", true, "success", COPY_DONE],
    ["a copy that failed", false, "error", COPY_FAILED],
  ] as const)(
    "%s shows its own toast, and copies the version's code rather than the typed text",
    async (_n, ok, kind, text) => {
      vi.mocked(copy).mockResolvedValue(ok);
      const editor = openCodeTab();
      expect(editor.state.doc.toString()).toBe(CODE);
      act(() => editor.dispatch({ changes: { from: 0, insert: "<!-- typed -->" } }));
      fireEvent.click(screen.getByRole("button", { name: "复制代码" }));
      await waitFor(() => expect(toast[kind]).toHaveBeenCalledWith(text));
      expect(copy).toHaveBeenCalledWith(CODE);
      expect(toast[kind === "success" ? "error" : "success"]).not.toHaveBeenCalled();
    },
  );

  it("loses a typed change when the shown code changes and when the tab is left", () => {
    const editor = openCodeTab();
    act(() => editor.dispatch({ changes: { from: 0, insert: "typed" } }));
    fireEvent.click(screen.getByRole("tab", { name: "桌面预览" }));
    fireEvent.click(screen.getByRole("tab", { name: /代码/ }));
    const again = EditorView.findFromDOM(screen.getByTestId("code-editor").querySelector(".cm-editor")!)!;
    expect(again.state.doc.toString()).toBe(CODE);
    act(() => again.dispatch({ changes: { from: 0, insert: "typed" } }));
    act(() => useProjectStore.getState().setCommitCode("a", 0, "<p>new</p>"));
    expect(again.state.doc.toString()).toBe("<p>new</p>");
  });

  it("hands the unpinned code to CodePen by a posted form", () => {
    const submit = vi.spyOn(HTMLFormElement.prototype, "submit").mockImplementation(() => {});
    openCodeTab();
    fireEvent.click(screen.getByRole("button", { name: /在.*中打开/ }));
    const form = submit.mock.contexts[0] as HTMLFormElement;
    expect(form).toMatchObject({ method: "post", target: "_blank", action: "https://codepen.io/pen/define" });
    expect(form.isConnected).toBe(true);
    const data = JSON.parse((form.elements.namedItem("data") as HTMLInputElement).value);
    expect(data.html).toBe(CODE);
  });
});

describe("exportCode", () => {
  it("saves the zip under the name of the answer's Content-Disposition and sends the code unpinned", async () => {
    const saved = captureDownloads();
    const fetchMock = vi.spyOn(globalThis, "fetch").mockResolvedValue(
      new Response("PK zip", {
        status: 200,
        headers: { "Content-Disposition": 'attachment; filename="orvane-page-1.zip"' },
      }),
    );
    await exportCode(CODE);
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe("http://127.0.0.1:7001/api/export");
    expect(init).toMatchObject({ method: "POST", headers: { "Content-Type": "application/json" } });
    expect(JSON.parse(String(init!.body))).toEqual({ code: CODE, baseUrl: window.location.href });
    expect(saved.map((s) => [s.name, s.attached])).toEqual([["orvane-page-1.zip", true]]);
    expect(await textOf(saved[0].blob)).toBe("PK zip");
    expect(document.querySelector("a[download]")).toBeNull();
    expect(toast.error).not.toHaveBeenCalled();
  });

  it.each([
    [
      "the backend cannot be reached",
      () => Promise.reject(new TypeError("Failed to fetch")),
      "Failed to fetch",
    ],
    [
      "a refused export",
      () => Promise.resolve(new Response("no", { status: 500 })),
      "Export failed with status 500",
    ],
  ])("saves the pinned code as index.html and says so when %s", async (_name, answer, message) => {
    const saved = captureDownloads();
    vi.spyOn(globalThis, "fetch").mockImplementation(answer);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await exportCode(CODE);
    expect(warn).toHaveBeenCalledWith(
      "Falling back to downloading index.html",
      expect.objectContaining({ message }),
    );
    expect(saved.map((s) => s.name)).toEqual(["index.html"]);
    expect(saved[0].blob.type).toBe("text/html");
    expect(await textOf(saved[0].blob)).toBe(CODE.replace(/https:\/\/unpkg[^"]*/, BABEL_STANDALONE_URL));
    expect(toast.error).toHaveBeenCalledWith("导出 zip 失败，已改为保存 index.html");
  });
});

describe("openInNewTab", () => {
  it("asks for a window with the pinned page and its base element, and releases the URL 10 s later", async () => {
    vi.useFakeTimers();
    captureDownloads();
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    openInNewTab(CODE);
    const url = vi.mocked(URL.createObjectURL).mock.results[0].value as string;
    expect(open).toHaveBeenCalledWith(url, "_blank");
    const blob = vi.mocked(URL.createObjectURL).mock.calls[0][0] as Blob;
    expect(blob.type).toBe("text/html");
    vi.advanceTimersByTime(9_999);
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith(url);
    vi.useRealTimers();
    expect(await textOf(blob)).toBe(
      `<html><head><base href="${window.location.origin}/"><script src="${BABEL_STANDALONE_URL}"></script></head></html>`,
    );
  });
});

describe("inside the shell", () => {
  beforeEach(() => {
    Object.defineProperty(window, "__ORVANE_SHELL__", { configurable: true, value: true });
  });
  afterEach(() => {
    delete (window as unknown as { __ORVANE_SHELL__?: boolean }).__ORVANE_SHELL__;
  });

  it.each([
    [
      "新标签页打开",
      "the pinned page without a base element",
      "orvane-browser-page",
      CODE.replace(/https:\/\/unpkg[^"]*/, BABEL_STANDALONE_URL),
    ],
    [
      "在 CodePen 中打开",
      "the prefill data of the unpinned code",
      "orvane-browser-codepen",
      JSON.stringify(codePenPrefill(CODE)),
    ],
  ])("%s hands the shell %s, and opens no window and posts no form", (button, _what, type, text) => {
    const sent: Array<[string, unknown]> = [];
    const record = (event: Event) => sent.push([event.type, (event as CustomEvent).detail]);
    document.addEventListener("orvane-browser-page", record);
    document.addEventListener("orvane-browser-codepen", record);
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const submit = vi.spyOn(HTMLFormElement.prototype, "submit").mockImplementation(() => {});
    captureDownloads();
    render(<PreviewToolbar settings={{ editorTheme: "espresso" }} onOpenVersions={() => {}} />);
    if (type === "orvane-browser-codepen") fireEvent.click(screen.getByRole("tab", { name: /代码/ }));
    const forms = document.forms.length;
    fireEvent.click(screen.getByRole("button", { name: new RegExp(button.replace(/ /g, ".*")) }));
    document.removeEventListener("orvane-browser-page", record);
    document.removeEventListener("orvane-browser-codepen", record);

    expect(sent).toEqual([[type, text]]);
    expect(open).not.toHaveBeenCalled();
    expect(submit).not.toHaveBeenCalled();
    expect(URL.createObjectURL).not.toHaveBeenCalled();
    expect(document.forms.length).toBe(forms);
  });
});
