import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import toast from "react-hot-toast";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { json, stubFetch, text, type SeenRequest } from "@/test/fetchStub";
import { toasts } from "@/test/toastMock";
import { DEFAULT_SETTINGS, type StoredSettings } from "../settings/settings";
import { Stack } from "../settings/vocabulary";
import { LONG_TOAST_MS, MAX_FILE_BYTES, TEXTS } from "./constants";
import { StartScreen } from "./StartScreen";

vi.mock("react-hot-toast", () => import("@/test/toastMock"));

const ops = { doCreate: vi.fn(), doCreateFromText: vi.fn(), importFromCode: vi.fn() };
let settingsNow: StoredSettings;

function Harness({ initial }: { initial: StoredSettings }) {
  const [settings, setSettings] = useState<StoredSettings>(initial);
  settingsNow = settings;
  return (
    <StartScreen
      {...ops}
      settings={settings}
      setSettings={(next) => setSettings((old) => (typeof next === "function" ? next(old) : next))}
      designSystems={[]}
      onAddNewDesignSystem={() => {}}
      onManageDesignSystems={() => {}}
    />
  );
}

const renderScreen = (settings: StoredSettings = { ...DEFAULT_SETTINGS }) => {
  const user = userEvent.setup();
  render(<Harness initial={settings} />);
  return user;
};

const png = (name: string) => new File(["png:" + name], name, { type: "image/png" });
const sized = (file: File, size: number) => Object.defineProperty(file, "size", { value: size });
const errors = () => toasts().error;

let objectUrls: string[];
let revoked: string[];

beforeEach(() => {
  Object.values(ops).forEach((fn) => fn.mockReset());
  vi.mocked(toast.error).mockClear();
  objectUrls = [];
  revoked = [];
  let n = 0;
  URL.createObjectURL = vi.fn(() => {
    objectUrls.push(`blob:test/${++n}`);
    return `blob:test/${n}`;
  });
  URL.revokeObjectURL = vi.fn((url: string) => void revoked.push(url));
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => vi.unstubAllGlobals());

/** A real drop event with files, as a drag from the desktop gives it. */
async function drop(target: HTMLElement, files: File[]) {
  await act(async () => {
    fireEvent.drop(target, {
      dataTransfer: {
        files,
        items: files.map((f) => ({ kind: "file", type: f.type, getAsFile: () => f })),
        types: ["Files"],
      },
    });
  });
}

const dropArea = () => screen.queryByTestId("upload-drop-area") ?? screen.getByTestId("screenshot-card");

async function generated(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByRole("button", { name: "生成代码" }));
  return ops.doCreate.mock.calls.at(-1)?.[0] as { urls: string[]; inputMode: string } | undefined;
}

describe("the upload tab's drop rules", () => {
  const six = Array.from({ length: 6 }, (_, i) => png(`s${i}.png`));
  const three = (p: string) => Array.from({ length: 3 }, (_, i) => png(`${p}${i}.png`));
  const five = Array.from({ length: 5 }, (_, i) => png(`f${i}.png`));
  const pdf = new File(["%PDF"], "doc.pdf", { type: "application/pdf" });
  const mp4 = new File(["mp4"], "clip.mp4", { type: "video/mp4" });

  it.each<[string, File[] | null, File[], string | undefined, number, string?]>([
    ["six PNGs on an empty tab add none", null, six, TEXTS.tooMany(5), 0],
    ["three onto three add the first two", three("a"), three("b"), TEXTS.partial(5, 2), 5],
    ["one onto five shows the limit", five, [png("x.png")], TEXTS.limitReached(5), 5],
    ["exactly 20 MiB is accepted", null, [sized(png("big.png"), MAX_FILE_BYTES)], undefined, 1],
    ["one byte more is refused", null, [sized(png("big.png"), MAX_FILE_BYTES + 1)], TEXTS.tooLarge, 0],
    ["two PNGs and a PDF add the two", null, [png("a.png"), pdf, png("b.png")], TEXTS.invalidType, 2],
    ["a video with an image adds nothing", null, [mp4, png("a.png")], TEXTS.mixed(5), 0],
    ["a video onto screenshots adds nothing", [png("a.png")], [mp4], TEXTS.mixed(5), 1],
    ["a video alone is taken", null, [mp4], undefined, 1, "video"],
  ])("%s", async (_, before, files, message, count, mode = "image") => {
    const user = renderScreen();
    if (before) {
      await drop(dropArea(), before);
      await screen.findByTestId("screenshot-card");
      vi.mocked(toast.error).mockClear();
    }
    await drop(dropArea(), files);
    await waitFor(() => expect(errors()).toEqual(message ? [message] : []));
    if (count === 0) {
      expect(screen.getByTestId("upload-drop-area")).toBeInTheDocument();
      return;
    }
    await waitFor(() => expect(screen.getByRole("button", { name: "生成代码" })).toBeInTheDocument());
    const call = await generated(user);
    expect(call?.urls).toHaveLength(count);
    expect(call?.inputMode).toBe(mode);
    if (mode === "video") expect(screen.queryByTestId("upload-drop-area")).toBeNull();
  });

  it("sends screenshots as data URLs in the order dropped, and a .mov without a type as video/quicktime", async () => {
    const user = renderScreen();
    await drop(dropArea(), [png("one.png"), png("two.png")]);
    await screen.findByTestId("screenshot-card");
    const images = await generated(user);
    expect(images?.urls.map((u) => atob(u.split(",")[1]))).toEqual(["png:one.png", "png:two.png"]);
    expect(images?.urls[0]).toMatch(/^data:image\/png;base64,/);

    await user.click(screen.getByRole("button", { name: "清空全部" }));
    await drop(dropArea(), [new File(["moov"], "Clip.MOV", { type: "" })]);
    await screen.findByRole("button", { name: "Remove video" });
    expect((await generated(user))?.urls[0]).toMatch(/^data:video\/quicktime;base64,/);
  });

  it("decides the count when the files are appended, so two drops read at the same time stay within five", async () => {
    // Reads finish only when released, as large files do: both drops start before either ends.
    const pending: Array<() => void> = [];
    const RealReader = FileReader;
    vi.stubGlobal(
      "FileReader",
      class extends RealReader {
        readAsDataURL(blob: Blob) {
          pending.push(() => super.readAsDataURL(blob));
        }
      },
    );
    const user = renderScreen();
    await drop(dropArea(), three("a"));
    await drop(dropArea(), three("b"));
    expect(screen.getByTestId("upload-drop-area")).toBeInTheDocument();
    await act(async () => pending.splice(0).forEach((read) => read()));
    await waitFor(() => expect(errors()).toEqual([TEXTS.partial(5, 2)]));
    const call = await generated(user);
    expect(call?.urls.map((u) => atob(u.split(",")[1]))).toEqual([
      "png:a0.png",
      "png:a1.png",
      "png:a2.png",
      "png:b0.png",
      "png:b1.png",
    ]);
    // The left-out file's preview goes at once.
    expect(revoked).toEqual([objectUrls[5]]);
  });

  it("reports every refused file of a mixed drop in one toast, the first file's reason first", async () => {
    renderScreen();
    await drop(dropArea(), [pdf, sized(png("big.png"), MAX_FILE_BYTES + 1), png("ok.png")]);
    await waitFor(() => expect(errors()).toHaveLength(1));
    expect(errors()[0]).toBe(`${TEXTS.invalidType}（doc.pdf）\n${TEXTS.tooLarge}（big.png）`);
  });
});

describe("Enter on the upload tab", () => {
  it("generates from anywhere on the page while files are there, but a focused control keeps its Enter", async () => {
    const user = renderScreen();
    await user.keyboard("{Enter}");
    expect(ops.doCreate).not.toHaveBeenCalled();
    await drop(dropArea(), [png("one.png")]);
    await screen.findByTestId("screenshot-card");

    await user.keyboard("{Shift>}{Enter}{/Shift}");
    expect(ops.doCreate).not.toHaveBeenCalled();
    await user.keyboard("{Enter}");
    expect(ops.doCreate).toHaveBeenCalledTimes(1);

    // The card opens the picker on Enter itself.
    screen.getByTestId("screenshot-card").focus();
    await user.keyboard("{Enter}");
    expect(ops.doCreate).toHaveBeenCalledTimes(1);

    screen.getByRole("button", { name: "清空全部" }).focus();
    await user.keyboard("{Enter}");
    expect(ops.doCreate).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("upload-drop-area")).toBeInTheDocument();
  });
});

describe("removing and clearing", () => {
  it("keeps index 0 when the shown first screenshot goes, and releases its preview", async () => {
    const user = renderScreen();
    await drop(dropArea(), [png("a.png"), png("b.png"), png("c.png")]);
    await screen.findByTestId("screenshot-card");
    await user.click(screen.getByRole("button", { name: "删除截图 1" }));
    expect(screen.getByRole("img", { name: "截图 1" })).toHaveAttribute("src", objectUrls[1]);
    expect(revoked).toEqual([objectUrls[0]]);

    await user.click(screen.getByRole("button", { name: "查看截图 2" }));
    await user.click(screen.getByRole("button", { name: "删除截图 1" }));
    expect(screen.getByRole("img", { name: "截图 1" })).toHaveAttribute("src", objectUrls[2]);
  });

  it("clears the instruction with the last screenshot but keeps the extraction choice", async () => {
    const user = renderScreen();
    await drop(dropArea(), [png("a.png")]);
    await screen.findByTestId("screenshot-card");
    await user.click(screen.getByRole("button", { name: /添加说明/ }));
    await user.type(screen.getByLabelText("Instructions for generated code"), "darker");
    await user.click(screen.getByText("提取原图素材"));
    expect(screen.getByRole("checkbox")).not.toBeChecked();

    await user.click(screen.getByRole("button", { name: "删除截图 1" }));
    expect(screen.getByTestId("upload-drop-area")).toBeInTheDocument();
    expect(revoked).toEqual(objectUrls);
    await drop(dropArea(), [png("b.png")]);
    await screen.findByTestId("screenshot-card");
    expect(screen.getByRole("button", { name: /添加说明/ })).toBeInTheDocument();
    expect(screen.getByRole("checkbox")).not.toBeChecked();
    expect(await generated(user)).toMatchObject({ text: "", assetExtraction: false });
  });

  it("forgets the upload tab's files when another tab is shown, and releases their previews", async () => {
    const user = renderScreen();
    await drop(dropArea(), [png("a.png")]);
    await screen.findByTestId("screenshot-card");
    await user.click(screen.getByRole("tab", { name: "文字描述" }));
    expect(revoked).toEqual(objectUrls);
    await user.click(screen.getByRole("tab", { name: "上传截图" }));
    expect(screen.getByTestId("upload-drop-area")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "录屏" })).toBeInTheDocument();
  });
});

describe("the web-address tab", () => {
  const answer = "data:image/png;base64,Y2FwdHVyZWQ=";
  let seen: SeenRequest[];
  let reply: () => Response;

  beforeEach(() => {
    reply = () => json({ url: answer });
    seen = stubFetch({ "POST /api/screenshot": () => reply() }).seen;
  });

  async function capture(address: string, key: string | null) {
    const user = renderScreen({ ...DEFAULT_SETTINGS, screenshotOneApiKey: key });
    await user.click(screen.getByRole("tab", { name: "网址截图" }));
    if (address) await user.type(screen.getByLabelText("网页地址"), address);
    await user.click(screen.getByRole("button", { name: "截图并生成" }));
    return user;
  }

  it.each<[string, string, string | null, string, boolean]>([
    ["no key comes first, even for an empty address", "", null, TEXTS.noScreenshotKey, true],
    ["an empty address", "   ", "so-key", TEXTS.emptyUrl, false],
    ["a file address in capitals", "FILE:///etc/passwd", "so-key", TEXTS.fileUrl, false],
    [
      "a link on a subdomain of the design tool",
      "https://www.FIGMA.com/file/abc",
      "so-key",
      TEXTS.figmaLink,
      true,
    ],
  ])("refuses %s", async (_, address, key, message, long) => {
    await capture(address, key);
    expect(vi.mocked(toast.error)).toHaveBeenCalledWith(
      message,
      long ? { duration: LONG_TOAST_MS } : undefined,
    );
    expect(seen).toEqual([]);
  });

  it("warns under the field while a design-tool link is typed, but sends the bare host", async () => {
    const user = renderScreen({ ...DEFAULT_SETTINGS, screenshotOneApiKey: "so-key" });
    await user.click(screen.getByRole("tab", { name: "网址截图" }));
    await user.type(screen.getByLabelText("网页地址"), "https://design.figma.com/x");
    expect(screen.getByRole("alert")).toHaveTextContent(TEXTS.figmaWarning);

    await user.clear(screen.getByLabelText("网页地址"));
    await user.type(screen.getByLabelText("网页地址"), "  https://figma.com  {Enter}");
    await waitFor(() => expect(ops.doCreate).toHaveBeenCalled());
    expect(seen.map((r) => r.body)).toEqual([{ url: "https://figma.com", apiKey: "so-key" }]);
    expect(ops.doCreate).toHaveBeenCalledWith({
      urls: [answer],
      inputMode: "image",
      text: "",
      assetExtraction: true,
    });
  });

  it("shows the capture failure and becomes usable again", async () => {
    reply = () => text("boom", 500);
    await capture("https://example.com", "so-key");
    await waitFor(() => expect(errors()).toEqual([TEXTS.captureFailed]));
    expect(screen.getByRole("button", { name: "截图并生成" })).toBeEnabled();
    expect(ops.doCreate).not.toHaveBeenCalled();
  });
});

describe("the description and import tabs", () => {
  it("refuses spaces only and sends a description with its surrounding spaces", async () => {
    const user = renderScreen();
    await user.click(screen.getByRole("tab", { name: "文字描述" }));
    const field = screen.getByLabelText("界面描述");
    await waitFor(() => expect(field).toHaveFocus());
    await user.type(field, "   ");
    await user.click(screen.getByRole("button", { name: "生成" }));
    expect(errors()).toEqual([TEXTS.emptyDescription]);

    await user.type(field, "a shop  {Control>}{Enter}{/Control}");
    expect(ops.doCreateFromText).toHaveBeenCalledWith({ text: "   a shop  " });
  });

  it("starts its own stack unchosen whatever the settings hold, and accepts code of spaces only", async () => {
    const user = renderScreen({ ...DEFAULT_SETTINGS, generatedCodeConfig: Stack.VUE_TAILWIND });
    await user.click(screen.getByRole("tab", { name: "导入代码" }));
    expect(screen.getByRole("combobox", { name: "技术栈" })).toHaveTextContent("请选择技术栈");

    await user.click(screen.getByRole("button", { name: "导入代码" }));
    expect(errors()).toEqual([TEXTS.emptyCode]);
    await user.type(screen.getByLabelText("HTML 代码"), "  ");
    await user.click(screen.getByRole("button", { name: "导入代码" }));
    expect(errors()).toEqual([TEXTS.emptyCode, TEXTS.noStack]);
    expect(ops.importFromCode).not.toHaveBeenCalled();
    expect(settingsNow.generatedCodeConfig).toBe(Stack.VUE_TAILWIND);
  });

  it("takes the text of one dropped HTML file and ignores other drops", async () => {
    renderScreen();
    await userEvent.setup().click(screen.getByRole("tab", { name: "导入代码" }));
    const area = screen.getByTestId("import-drop-area");
    await drop(area, [new File(["<p>a</p>"], "a.html", { type: "text/html" }), new File(["b"], "b.htm")]);
    await drop(area, [new File(["%PDF"], "doc.pdf", { type: "application/pdf" })]);
    expect(screen.getByLabelText("HTML 代码")).toHaveValue("");
    await drop(area, [new File(["<p>page</p>"], "page.htm", { type: "" })]);
    await waitFor(() => expect(screen.getByLabelText("HTML 代码")).toHaveValue("<p>page</p>"));
    expect(errors()).toEqual([]);
  });
});

describe("the screen recording", () => {
  class FakeRecorder {
    static last: FakeRecorder;
    static supported = ["video/webm", "video/mp4"];
    static isTypeSupported = (type: string) => FakeRecorder.supported.includes(type);
    state: "inactive" | "recording" = "inactive";
    ondataavailable: ((e: { data: Blob }) => void) | null = null;
    onstop: (() => void) | null = null;
    constructor(
      readonly stream: MediaStream,
      readonly options: MediaRecorderOptions,
    ) {
      FakeRecorder.last = this;
    }
    start() {
      this.state = "recording";
    }
    stop = vi.fn(() => {
      this.state = "inactive";
      this.ondataavailable?.({ data: new Blob(["not a recording"], { type: this.options.mimeType }) });
      this.onstop?.();
    });
  }

  let track: { stop: ReturnType<typeof vi.fn> };
  let getDisplayMedia: ReturnType<typeof vi.fn>;

  beforeEach(() => {
    FakeRecorder.supported = ["video/webm", "video/mp4"];
    track = { stop: vi.fn() };
    getDisplayMedia = vi.fn(async () => ({ getTracks: () => [track] }));
    vi.stubGlobal("MediaRecorder", FakeRecorder);
    Object.defineProperty(navigator, "mediaDevices", { value: { getDisplayMedia }, configurable: true });
  });

  // Chromium records WebM; WebKitGTK only MP4.
  it.each([
    [["video/webm", "video/mp4"], "video/webm"],
    [["video/mp4"], "video/mp4"],
  ])("asks for video with echo-cancelled audio and records plain %j as %s", async (supported, type) => {
    FakeRecorder.supported = supported;
    const user = renderScreen();
    await user.click(screen.getByRole("button", { name: "录屏" }));
    expect(await screen.findByText("录制中…")).toBeInTheDocument();
    expect(getDisplayMedia).toHaveBeenCalledWith({ video: true, audio: { echoCancellation: true } });
    expect(FakeRecorder.last.options).toEqual({ mimeType: type });
    expect(screen.queryByTestId("upload-drop-area")).toBeNull();
  });

  it("stays at the start with the toast when the capture is refused", async () => {
    getDisplayMedia.mockRejectedValueOnce(new DOMException("denied", "NotAllowedError"));
    const user = renderScreen();
    await user.click(screen.getByRole("button", { name: "录屏" }));
    await waitFor(() => expect(errors()).toEqual([TEXTS.recordingStartFailed]));
    expect(screen.getByRole("button", { name: "录屏" })).toBeInTheDocument();
  });

  it.each([[["video/webm"]], [["video/mp4"]]])(
    "returns to the start when a recording (%j) cannot be made seekable, with nothing left capturing",
    async (supported) => {
      FakeRecorder.supported = supported;
      const user = renderScreen();
      await user.click(screen.getByRole("button", { name: "录屏" }));
      await user.click(await screen.findByRole("button", { name: "结束录制" }));
      await waitFor(() => expect(errors()).toEqual([TEXTS.recordingProcessFailed]));
      expect(screen.getByRole("button", { name: "录屏" })).toBeInTheDocument();
      expect(track.stop).toHaveBeenCalled();
    },
  );

  describe("while the desktop is asked for a screen", () => {
    let answer: { resolve: (stream: MediaStream) => void; reject: (error: unknown) => void };
    const capture = () => ({ getTracks: () => [track] }) as unknown as MediaStream;

    beforeEach(() => {
      getDisplayMedia.mockImplementation(
        () => new Promise<MediaStream>((resolve, reject) => (answer = { resolve, reject })),
      );
    });

    type User = ReturnType<typeof userEvent.setup>;
    const abandon: [string, (user: User) => Promise<void>][] = [
      ["cancelling", (user) => user.click(screen.getByRole("button", { name: "取消" }))],
      [
        "leaving the tab",
        async (user) => {
          await user.click(screen.getByRole("tab", { name: "文字描述" }));
          await user.click(screen.getByRole("tab", { name: "上传截图" }));
        },
      ],
    ];

    async function askThenGiveUp(away: (user: User) => Promise<void>) {
      const user = renderScreen();
      await user.click(screen.getByRole("button", { name: "录屏" }));
      await away(user);
      return user;
    }

    it("asks once however often it is pressed, and shows that it waits", async () => {
      renderScreen();
      const record = screen.getByRole("button", { name: "录屏" });
      // The second press comes before the page has drawn the first.
      act(() => {
        record.click();
        record.click();
      });
      expect(getDisplayMedia).toHaveBeenCalledTimes(1);
      expect(screen.getByRole("status")).toHaveTextContent(TEXTS.recordingAsking);
      expect(screen.getByRole("button", { name: "录屏" })).toBeDisabled();
      await act(async () => answer.resolve(capture()));
      expect(await screen.findByText("录制中…")).toBeInTheDocument();
      expect(getDisplayMedia).toHaveBeenCalledTimes(1);
      expect(track.stop).not.toHaveBeenCalled();
    });

    it.each(abandon)(
      "%s gives the request up: a capture that comes later is stopped at once",
      async (_, away) => {
        await askThenGiveUp(away);
        expect(screen.getByRole("button", { name: "录屏" })).toBeEnabled();
        expect(screen.queryByRole("status")).toBeNull();
        await act(async () => answer.resolve(capture()));
        expect(track.stop).toHaveBeenCalled();
        expect(screen.queryByText("录制中…")).toBeNull();
        expect(errors()).toEqual([]);
      },
    );

    it.each(abandon)(
      "after %s, a press takes over the request still out instead of asking again",
      async (_, away) => {
        const user = await askThenGiveUp(away);
        await user.click(screen.getByRole("button", { name: "录屏" }));
        expect(screen.getByRole("status")).toHaveTextContent(TEXTS.recordingAsking);
        expect(getDisplayMedia).toHaveBeenCalledTimes(1);
        await act(async () => answer.resolve(capture()));
        expect(await screen.findByText("录制中…")).toBeInTheDocument();
        expect(track.stop).not.toHaveBeenCalled();
      },
    );

    it("a refusal of a request given up shows nothing; a press after it asks afresh", async () => {
      const user = renderScreen();
      await user.click(screen.getByRole("button", { name: "录屏" }));
      await user.click(screen.getByRole("button", { name: "取消" }));
      await act(async () => answer.reject(new DOMException("denied", "NotAllowedError")));
      expect(errors()).toEqual([]);
      await user.click(screen.getByRole("button", { name: "录屏" }));
      expect(getDisplayMedia).toHaveBeenCalledTimes(2);
      await act(async () => answer.reject(new DOMException("denied", "NotAllowedError")));
      await waitFor(() => expect(errors()).toEqual([TEXTS.recordingStartFailed]));
      expect(screen.getByRole("button", { name: "录屏" })).toBeEnabled();
    });
  });

  it("stops the recorder and every capture track when the tab goes away mid-recording", async () => {
    const user = renderScreen();
    await user.click(screen.getByRole("button", { name: "录屏" }));
    await screen.findByText("录制中…");
    await user.click(screen.getByRole("tab", { name: "文字描述" }));
    expect(FakeRecorder.last.stop).toHaveBeenCalled();
    expect(track.stop).toHaveBeenCalled();
    expect(errors()).toEqual([]);
  });
});
