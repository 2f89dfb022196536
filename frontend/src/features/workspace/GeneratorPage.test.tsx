import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import toast from "react-hot-toast";
import { MemoryRouter } from "react-router-dom";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { captureConsole } from "@/test/console";
import { stubFetch } from "@/test/fetchStub";
import GeneratorPage from "./GeneratorPage";
import { TEXTS } from "./operations/workspaceOperations";
import { useAppStore } from "./stores/appStore";
import { useProjectStore } from "./stores/projectStore";
import { MockWebSocket } from "./testing/MockWebSocket";
import { resetWorkspaceForTests } from "./testing/resetWorkspace";
import type { AppState, Commit } from "./types";
import { routerFuture } from "@/shared/lib/routerFuture";

vi.mock("react-hot-toast", () => import("@/test/toastMock"));
vi.mock("@/shared/storage/protectedStorage", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/shared/storage/protectedStorage")>()),
  // The secrets store is tested on its own; here "setting" is plain localStorage.
  readProtected: (key: string) => localStorage.getItem(key),
  writeProtected: (key: string, text: string) => {
    localStorage.setItem(key, text);
    return Promise.resolve();
  },
  protectedReadFailed: () => false,
}));

const stored = () => JSON.parse(localStorage.getItem("setting") ?? "{}") as Record<string, unknown>;

function seedSettings(fields: Record<string, unknown> = {}) {
  localStorage.setItem("setting", JSON.stringify({ isTermOfServiceAccepted: true, ...fields }));
}

function setWidth(width: number) {
  Object.defineProperty(window, "innerWidth", { configurable: true, value: width });
}

/** Versions 1..n, each an edit of the one before, with the head on `headNumber`. */
function seedVersions(n: number, headNumber: number, appState: AppState = "CODE_READY") {
  const commits: Record<string, Commit> = {};
  for (let i = 1; i <= n; i++) {
    commits[`v${i}`] = {
      hash: `v${i}`,
      parentHash: i === 1 ? null : `v${i - 1}`,
      type: i === 1 ? "ai_create" : "ai_edit",
      inputs: { text: i === 1 ? "" : `edit ${i}`, images: [], videos: [] },
      variants: [
        {
          code: `<h1>version ${i}</h1>`,
          history: [
            { role: "user", text: "make", imageAssetIds: [], videoAssetIds: [] },
            { role: "assistant", text: `<h1>version ${i}</h1>`, imageAssetIds: [], videoAssetIds: [] },
          ],
          status: "complete",
          requestStartedAt: i * 1000,
          completedAt: i * 1000 + 500,
          agentEvents: [],
        },
      ],
      selectedVariantIndex: 0,
      isCommitted: i < n,
      dateCreated: i * 1000,
    };
  }
  useProjectStore.setState({ commits, head: `v${headNumber}`, latestCommitHash: `v${n}` });
  useAppStore.setState({ appState });
}

const renderPage = () =>
  render(
    <MemoryRouter initialEntries={["/tools/pictoloom"]} future={routerFuture}>
      <GeneratorPage />
    </MemoryRouter>,
  );

// The pieces the page fetches when first shown, transformed once up front: a case then waits for
// the page's own arrival, never for the first compile of a chunk.
beforeAll(async () => {
  await Promise.all([
    import("./page/UpdatePanel"),
    import("./page/VersionHistory"),
    import("./preview/PreviewToolbar"),
    import("./settings/SettingsPanel"),
    import("./variants/ImageLightbox"),
    import("./designSystems/DesignSystemManager"),
  ]);
}, 20_000);

beforeEach(() => {
  resetWorkspaceForTests();
  vi.mocked(toast.error).mockClear();
  vi.spyOn(console, "log").mockImplementation(() => {});
  stubFetch({ "GET *": [] });
  setWidth(1440);
});

describe("the generator page", () => {
  it("streams a text create from the start screen, and a generation started before leaving can be cancelled after coming back", async () => {
    seedSettings();
    const user = userEvent.setup();
    const first = renderPage();
    await user.click(screen.getByRole("tab", { name: "文字描述" }));
    await user.type(screen.getByLabelText("界面描述"), "A landing page for a bakery");
    await user.click(screen.getByRole("button", { name: "生成" }));

    const ws = MockWebSocket.latest();
    ws.open();
    expect(ws.request()).toMatchObject({ generationType: "create", inputMode: "text" });
    ws.receive({ type: "chunk", value: "<h1>Bakery</h1>", variantIndex: 0 });
    expect(await screen.findByTestId("update-panel")).toBeInTheDocument();
    expect(useAppStore.getState().appState).toBe("CODING");

    first.unmount();
    renderPage();
    await user.click(screen.getByRole("button", { name: "取消全部生成" }));
    expect(ws.clientCloseCode).toBe(4333);
    ws.end(4333);
    expect(await screen.findByRole("tab", { name: "文字描述" })).toBeInTheDocument();
  }, 20_000);

  it.each<[string, number, AppState, boolean, boolean, boolean]>([
    // name, width, phase, side column, main area (preview), switch
    ["a wide window while coding", 1440, "CODING", true, true, false],
    ["a wide window when ready", 1440, "CODE_READY", true, true, false],
    ["a narrow window when ready", 900, "CODE_READY", false, true, true],
    ["a narrow window at the start", 900, "INITIAL", false, true, false],
    ["a wide window at the start", 1440, "INITIAL", false, true, false],
  ])("lays out %s", (_name, width, phase, side, main, switcher) => {
    seedSettings();
    setWidth(width);
    if (phase === "INITIAL") useAppStore.setState({ appState: "INITIAL" });
    else seedVersions(1, 1, phase);
    renderPage();
    const column = screen.queryByTestId("side-column");
    expect(column !== null && column.hidden === false).toBe(side);
    expect(!!screen.queryByTestId("main-area")).toBe(main);
    expect(!!screen.queryByRole("button", { name: "Chat" })).toBe(switcher);
  });

  it("shows one pane at a time in a narrow window: Chat hides the preview without removing it, Preview shows it again", async () => {
    seedSettings();
    setWidth(900);
    seedVersions(2, 2);
    const user = userEvent.setup();
    renderPage();
    const frame = screen.getByTitle("Preview");
    await user.click(screen.getByRole("button", { name: "Chat" }));
    // Hidden, not removed: the frame keeps its document, so a pick made in it stays attached.
    expect(screen.getByTestId("main-area").hidden).toBe(true);
    expect(frame.isConnected).toBe(true);
    expect(screen.getByTestId("update-panel")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "版本" }));
    await user.click(screen.getByRole("button", { name: "Preview" }));
    expect(screen.getByTestId("main-area").hidden).toBe(false);
    expect(screen.getByTitle("Preview")).toBe(frame);
    await user.click(screen.getByRole("button", { name: "Chat" }));
    // "Preview" closed the versions list.
    expect(screen.getByTestId("update-panel")).toBeInTheDocument();
  });

  it("keeps Alt+digit choosing an option while a narrow window shows the preview alone", () => {
    seedSettings();
    setWidth(900);
    seedVersions(1, 1);
    const v1 = useProjectStore.getState().commits.v1;
    useProjectStore.setState({ commits: { v1: { ...v1, variants: [v1.variants[0], v1.variants[0]] } } });
    renderPage();
    expect(screen.getByTitle("Preview")).toBeInTheDocument();
    fireEvent.keyDown(window, { code: "Digit2", altKey: true });
    expect(useProjectStore.getState().commits.v1.selectedVariantIndex).toBe(1);
  });

  it("keeps the settings view open on a second press and leaves it through 编辑器", async () => {
    seedSettings();
    seedVersions(1, 1);
    const user = userEvent.setup();
    renderPage();
    const settingsButton = screen.getByRole("button", { name: "设置" });
    await user.click(settingsButton);
    await user.click(settingsButton);
    expect(settingsButton).toHaveAttribute("aria-pressed", "true");
    expect(screen.queryByTestId("side-column")).toBeNull();
    await user.click(screen.getByRole("button", { name: "编辑器" }));
    expect(screen.getByTitle("Preview")).toBeInTheDocument();
  });

  it("names an older head in the banner and the composer, and 返回最新 returns to the latest", async () => {
    seedSettings();
    seedVersions(3, 1);
    const user = userEvent.setup();
    renderPage();
    expect(screen.getByText("正在查看第 1 / 3 版")).toBeInTheDocument();
    expect(screen.getByText(/正在编辑/).textContent).toBe(
      "正在编辑 第 1 版 — 修改后将基于此版本创建新版本。",
    );
    await user.click(screen.getByRole("button", { name: "返回最新" }));
    expect(useProjectStore.getState().head).toBe("v3");
    expect(screen.queryByText(/正在查看第/)).toBeNull();
    expect(screen.queryByText(/正在编辑/)).toBeNull();
  });

  it("makes an edit sent from version 1 while 2 and 3 exist version 4, from v1", async () => {
    seedSettings();
    seedVersions(3, 1);
    const user = userEvent.setup();
    renderPage();
    await user.type(screen.getByLabelText("修改说明"), "Make the title red{Enter}");
    const ws = MockWebSocket.latest();
    ws.open();
    expect(ws.request()).toMatchObject({ generationType: "update" });
    ws.receive({ type: "chunk", value: "<h1 style='color:red'>v4</h1>", variantIndex: 0 });

    await user.click(screen.getByRole("button", { name: "版本" }));
    const cards = within(screen.getByRole("list", { name: "版本列表" })).getAllByRole("listitem");
    expect(cards.map((c) => c.getAttribute("aria-label"))).toEqual(["版本 4", "版本 3", "版本 2", "版本 1"]);
    expect(cards[0]).toHaveTextContent("from v1");
    expect(cards[0]).toHaveTextContent("Make the title red");
    expect(cards[1]).not.toHaveTextContent("from v");
    expect(cards[0]).toHaveAttribute("aria-current", "true");
    // A card makes its version the head and the list stays open.
    await user.click(cards[2]);
    expect(useProjectStore.getState().head).toBe("v2");
    expect(screen.getByRole("list", { name: "版本列表" })).toBeInTheDocument();
  });

  it("refuses Enter on an empty instruction with the operation's message and keeps Send disabled", async () => {
    seedSettings();
    seedVersions(1, 1);
    const user = userEvent.setup();
    renderPage();
    const field = screen.getByLabelText("修改说明");
    await user.type(field, "{Enter}");
    expect(toast.error).toHaveBeenCalledWith(TEXTS.emptyInstruction);
    expect(screen.getByRole("button", { name: "Send" })).toBeDisabled();
    await user.type(field, "a{Shift>}{Enter}{/Shift}b");
    expect(field).toHaveValue("a\nb");
    expect(screen.getByRole("button", { name: "Send" })).toBeEnabled();
    expect(MockWebSocket.instances).toHaveLength(0);
  });

  it("shows the bubble 创建 for a create with an empty instruction and the instruction for an edit", () => {
    seedSettings();
    seedVersions(2, 1);
    const { unmount } = renderPage();
    expect(screen.getByTestId("prompt-bubble")).toHaveTextContent(/^创建$/);
    unmount();
    useProjectStore.setState({ head: "v2" });
    renderPage();
    expect(screen.getByTestId("prompt-bubble")).toHaveTextContent(/^edit 2$/);
  });

  it("leaves select mode on Escape anywhere on the page, and the composer follows", async () => {
    seedSettings();
    seedVersions(1, 1);
    useAppStore.setState({
      inSelectAndEditMode: true,
      selectedElement: {
        html: "<button>Go</button>",
        tagName: "button",
        path: ["button"],
        sameMarkupCount: 1,
        sameMarkupPosition: 1,
      } as never,
    });
    const user = userEvent.setup();
    renderPage();
    expect(screen.getByLabelText("修改说明")).toHaveAttribute(
      "placeholder",
      "描述对所选 <button> 元素的修改…",
    );
    await user.click(screen.getByRole("button", { name: "Clear selection" }));
    expect(screen.getByText("点击预览中的元素进行修改")).toBeInTheDocument();
    await user.keyboard("{Escape}");
    expect(useAppStore.getState().inSelectAndEditMode).toBe(false);
    expect(screen.getByLabelText("修改说明")).toHaveAttribute("placeholder", "告诉 AI 要修改什么…");
  });

  it("opens the head's input image in the viewer from the prompt bubble", async () => {
    seedSettings();
    seedVersions(1, 1);
    const image = "data:image/png;base64,AAAA";
    const v1 = useProjectStore.getState().commits.v1;
    useProjectStore.setState({
      commits: { v1: { ...v1, inputs: { text: "", images: [image], videos: [] } } },
    });
    const user = userEvent.setup();
    renderPage();
    await user.click(within(screen.getByTestId("prompt-bubble")).getByRole("button", { name: "查看图片 1" }));
    const viewer = await screen.findByRole("dialog", { name: "图片预览" });
    expect(viewer.querySelector("img")).toHaveAttribute("src", image);
  });
});

describe("reference images of an edit", () => {
  const png = (name: string) => new File(["x"], name, { type: "image/png" });
  const pending = () => useAppStore.getState().updateImages;

  beforeEach(() => {
    seedSettings();
    seedVersions(1, 1);
    useAppStore.setState({ updateImages: ["data:a", "data:b", "data:c", "data:d"] });
  });

  it("takes only the first dropped PNG or JPEG into the last free place, and says so", async () => {
    renderPage();
    const files = [new File(["g"], "a.gif", { type: "image/gif" }), png("1.png"), png("2.png"), png("3.png")];
    fireEvent.drop(screen.getByTestId("composer"), { dataTransfer: { files, types: ["Files"] } });
    await waitFor(() => expect(pending()).toHaveLength(5));
    expect(pending()[4]).toMatch(/^data:image\/png;base64,/);
    expect(toast.error).toHaveBeenCalledWith("为不超过 5 张参考图上限，仅添加 1 张。");
    expect(screen.getByRole("button", { name: "添加图片" })).toHaveAttribute("title", "Limit reached (5)");

    fireEvent.drop(screen.getByTestId("composer"), {
      dataTransfer: { files: [png("4.png")], types: ["Files"] },
    });
    expect(toast.error).toHaveBeenLastCalledWith("已达到 5 张参考图上限，请先删除一张再添加。");
    await act(() => Promise.resolve());
    expect(pending()).toHaveLength(5);
  });

  it("takes only the first chosen file through the picker, with the English message", async () => {
    renderPage();
    const input = screen.getByTestId("reference-image-input") as HTMLInputElement;
    fireEvent.change(input, { target: { files: [png("1.png"), png("2.png"), png("3.png")] } });
    await waitFor(() => expect(pending()).toHaveLength(5));
    expect(toast.error).toHaveBeenCalledWith(
      "Only 1 more image will be added to stay within the 5-image limit.",
    );
    // A thumbnail's remove button frees a place.
    fireEvent.click(screen.getByRole("button", { name: "删除参考图 1" }));
    expect(pending()).toHaveLength(4);
    expect(pending()[0]).toBe("data:b");
  });
});

describe("consent and reset", () => {
  it("shows the terms over a first start, ignores Escape, and stores the flag at once on 同意并继续", async () => {
    const user = userEvent.setup();
    const { unmount } = renderPage();
    const dialog = screen.getByRole("alertdialog", { name: /欢迎使用/ });
    await user.keyboard("{Escape}");
    expect(dialog).toBeInTheDocument();
    expect(stored().isTermOfServiceAccepted).toBe(false);
    await user.click(within(dialog).getByRole("button", { name: "同意并继续" }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(stored().isTermOfServiceAccepted).toBe(true);
    unmount();
    renderPage();
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });

  it("closes the window on 不同意", async () => {
    const close = vi.spyOn(window, "close").mockImplementation(() => {});
    const user = userEvent.setup();
    renderPage();
    await user.click(screen.getByRole("button", { name: "不同意" }));
    expect(close).toHaveBeenCalledTimes(1);
  });

  it("cancels a create still connecting on 新建 without an error, empties the project and keeps the settings", async () => {
    stubFetch({ "GET /api/design-systems": [{ id: "ds-1", name: "Brand", content: "Teal." }] });
    seedSettings({ selectedDesignSystemId: "ds-1", generatedCodeConfig: "react_tailwind" });
    const user = userEvent.setup();
    renderPage();
    await user.click(screen.getByRole("tab", { name: "文字描述" }));
    await user.type(screen.getByLabelText("界面描述"), "A shop");
    await user.click(screen.getByRole("button", { name: "生成" }));
    const ws = MockWebSocket.latest();
    const errors = captureConsole("error");
    await user.click(screen.getByRole("button", { name: "新建" }));
    ws.end(4333);
    expect(useAppStore.getState().appState).toBe("INITIAL");
    expect(useProjectStore.getState().commits).toEqual({});
    expect(toast.error).not.toHaveBeenCalled();
    // Closing a socket that is still connecting fails it, as in a browser: logged, never shown.
    expect(errors.messages()).toEqual(["WebSocket error"]);
    expect(screen.getByRole("tab", { name: "文字描述" })).toBeInTheDocument();
    expect(stored()).toMatchObject({ selectedDesignSystemId: "ds-1", generatedCodeConfig: "react_tailwind" });
  });
});
