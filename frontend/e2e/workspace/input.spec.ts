import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "@playwright/test";
import { dropFiles, enterApiKeys, expect, test, TEST_SETTINGS } from "../fixtures";

// Chromium captures a fake screen (and fake audio) and grants the capture without a picker.
test.use({
  launchOptions: {
    executablePath: process.env.ORVANE_CHROMIUM ?? "/usr/bin/chromium",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--use-fake-ui-for-media-stream",
      "--use-fake-device-for-media-stream",
    ],
  },
});

const RED =
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACAQMAAABIeJ9nAAAAA1BMVEX/AAAZ4gk3AAAADElEQVQI12NgYGAAAAAEAAEnNCcKAAAAAElFTkSuQmCC";
const BLUE =
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACAQMAAABIeJ9nAAAAA1BMVEUAAP+KeNJXAAAADElEQVQI12NgYGAAAAAEAAEnNCcKAAAAAElFTkSuQmCC";

const phase = (page: Page) => page.getByTestId("generator-page");

/** Every message the page sends on its sockets, whole (the stand-in's log shortens long data URLs). */
async function recordSocketSends(page: Page) {
  await page.addInitScript(() => {
    const sent: string[] = [];
    (window as unknown as { __sent: string[] }).__sent = sent;
    const send = WebSocket.prototype.send;
    WebSocket.prototype.send = function (data) {
      if (typeof data === "string") sent.push(data);
      return send.call(this, data);
    };
  });
}

const sentRequests = async (page: Page) =>
  (await page.evaluate(() => (window as unknown as { __sent: string[] }).__sent)).map(
    (text) => JSON.parse(text) as { prompt: { images: string[]; videos: string[]; text: string } },
  );

test.beforeEach(async ({ page, storage }) => {
  await storage.seed({ setting: TEST_SETTINGS });
  await enterApiKeys(page, { "openai-api-key": "sk-e2e", "screenshot-one-api-key": "so-e2e" });
  await recordSocketSends(page);
  await page.goto("/tools/pictoloom");
});

test("screenshots dropped from the desktop start a create carrying their data URLs in order", async ({
  page,
  backend,
}) => {
  await backend.queueScenario({ preset: "two-options" });
  await dropFiles(page, "[data-testid=upload-drop-area]", [
    { name: "red.png", type: "image/png", base64: RED },
    { name: "blue.png", type: "image/png", base64: BLUE },
  ]);
  await expect(page.getByText("已上传截图（2/5）")).toBeVisible();
  await page.getByRole("button", { name: "生成代码" }).click();

  await expect(phase(page)).toHaveAttribute("data-app-state", "CODE_READY");
  const [socket] = await backend.waitForSockets(1);
  expect(socket.request).toMatchObject({
    generationType: "create",
    inputMode: "image",
    isAssetExtractionEnabled: true,
    prompt: {
      text: "",
      images: [`data:image/png;base64,${RED}`, `data:image/png;base64,${BLUE}`],
      videos: [],
    },
  });
});

test("Enter generates from the page while screenshots are there, but not from a focused button", async ({
  page,
  backend,
}) => {
  await backend.queueScenario({ preset: "two-options" });
  await dropFiles(page, "[data-testid=upload-drop-area]", [
    { name: "red.png", type: "image/png", base64: RED },
  ]);
  await expect(page.getByText("已上传截图（1/5）")).toBeVisible();
  await page.getByRole("button", { name: "清空全部" }).focus();
  await page.keyboard.press("Enter");
  await expect(page.getByTestId("upload-drop-area")).toBeVisible();
  await expect(phase(page)).toHaveAttribute("data-app-state", "INITIAL");

  await dropFiles(page, "[data-testid=upload-drop-area]", [
    { name: "red.png", type: "image/png", base64: RED },
  ]);
  await expect(page.getByText("已上传截图（1/5）")).toBeVisible();
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press("Enter");
  await expect(phase(page)).toHaveAttribute("data-app-state", "CODE_READY");
  expect(await sentRequests(page)).toHaveLength(1);
});

test("a web address is captured by the backend and generated from as a screenshot", async ({
  page,
  backend,
}) => {
  await backend.queueScenario({ preset: "two-options" });
  await page.getByRole("tab", { name: "网址截图" }).click();
  await page.getByLabel("网页地址").fill("  https://example.com/pricing ");
  await page.getByLabel("网页地址").press("Enter");

  await expect(phase(page)).toHaveAttribute("data-app-state", "CODE_READY");
  const log = await backend.log();
  const capture = log.http.find((e) => e.method === "POST" && e.path === "/api/screenshot");
  expect(capture?.body).toMatchObject({ url: "https://example.com/pricing" });
  const [request] = await sentRequests(page);
  expect(request.prompt.images).toHaveLength(1);
  expect(request.prompt.images[0]).toMatch(/^data:image\/png;base64,/);
});

/**
 * Keeps every screen capture the page is given and plays it in a muted video of its own, whose
 * frames tell how far the capture has come in media time (not in the time the test waited).
 */
async function watchCaptures(page: Page) {
  await page.addInitScript(() => {
    const devices = navigator.mediaDevices;
    const capture = devices.getDisplayMedia.bind(devices);
    const watch = { latest: -1 };
    (window as unknown as { __capture: typeof watch }).__capture = watch;
    devices.getDisplayMedia = async (options) => {
      const stream = await capture(options);
      const video = document.createElement("video");
      video.muted = true;
      video.srcObject = stream;
      video.style.cssText = "position:fixed;right:0;bottom:0;width:16px;height:16px;pointer-events:none";
      video.setAttribute("aria-hidden", "true");
      const onFrame: VideoFrameRequestCallback = (_now, frame) => {
        watch.latest = frame.mediaTime;
        video.requestVideoFrameCallback(onFrame);
      };
      video.requestVideoFrameCallback(onFrame);
      document.documentElement.appendChild(video);
      void video.play();
      return stream;
    };
  });
}

test("a real screen recording is handed over as a seekable WebM data URL", async ({ page, backend }) => {
  await watchCaptures(page);
  await page.goto("/tools/pictoloom");
  await backend.queueScenario({ preset: "two-options" });
  await page.getByRole("button", { name: "录屏" }).click();
  await expect(page.getByText("录制中…")).toBeVisible();
  // Two seconds of the screen's frames from here on, however long the machine takes to deliver them.
  const latest = () =>
    page.evaluate(() => (window as unknown as { __capture: { latest: number } }).__capture.latest);
  await expect.poll(latest, { message: "the capture's first frame" }).toBeGreaterThanOrEqual(0);
  const from = await latest();
  await expect.poll(latest, { message: "two seconds of captured frames" }).toBeGreaterThanOrEqual(from + 2);
  await page.getByRole("button", { name: "结束录制" }).click();
  await expect(page.getByText("录屏已捕获。")).toBeVisible();

  // The browser itself knows the length of the finished recording (a live WebM reads as Infinity).
  const duration = await page.getByLabel("录屏").evaluate(
    (video: HTMLVideoElement) =>
      new Promise<number>((resolve) => {
        if (video.readyState >= 1) resolve(video.duration);
        else video.addEventListener("loadedmetadata", () => resolve(video.duration), { once: true });
      }),
  );
  expect(Number.isFinite(duration) && duration > 1).toBe(true);

  await page.getByRole("button", { name: "生成", exact: true }).click();
  await expect(phase(page)).toHaveAttribute("data-app-state", "CODE_READY");
  const [request] = await sentRequests(page);
  expect(request).toMatchObject({
    inputMode: "video",
    isAssetExtractionEnabled: false,
    prompt: { text: "" },
  });
  const [video] = request.prompt.videos;
  expect(video).toMatch(/^data:video\/webm;base64,/);

  const dir = mkdtempSync(join(tmpdir(), "recording-"));
  try {
    const file = join(dir, "recording.webm");
    writeFileSync(file, Buffer.from(video.split(",")[1], "base64"));
    const probed = JSON.parse(
      execFileSync("ffprobe", ["-v", "error", "-of", "json", "-show_entries", "format=duration", file], {
        encoding: "utf8",
      }),
    ) as { format: { duration?: string } };
    expect(Math.abs(Number(probed.format.duration) - duration)).toBeLessThan(0.2);
    // Decoded whole and from 60 % on without a word from ffmpeg (a cue on a frame that is no
    // keyframe makes the seek fail).
    for (const seek of [[], ["-ss", (duration * 0.6).toFixed(3)]]) {
      const decoded = spawnSync("ffmpeg", ["-v", "error", ...seek, "-i", file, "-f", "null", "-"], {
        encoding: "utf8",
      });
      // Two frames captured within one millisecond on a busy machine share a timestamp: the null
      // output says so, though nothing failed to decode.
      const errors = decoded.stderr
        .split("\n")
        .filter((line) => line && !/non monotonically increasing dts|Last message repeated/.test(line));
      expect(errors).toEqual([]);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test("imported code becomes the first version without any socket", async ({ page, backend, generator }) => {
  await page.getByRole("tab", { name: "导入代码" }).click();
  await page.getByLabel("HTML 代码").fill("<main><h1>Imported</h1></main>");
  await page.getByRole("combobox", { name: "技术栈" }).click();
  await page.getByRole("option", { name: /Vue/ }).click();
  await page.getByRole("button", { name: "导入代码" }).click();

  await expect(phase(page)).toHaveAttribute("data-app-state", "CODE_READY");
  await expect(await generator.code(1)).toHaveText("<main><h1>Imported</h1></main>");
  expect(await backend.sockets()).toHaveLength(0);
});

test("a file dropped outside the drop areas is refused, and the page stays", async ({ page }) => {
  await expect(page.getByRole("tab", { name: "上传截图" })).toBeVisible();
  const url = page.url();
  const refused = await page.evaluate(() => {
    const dt = new DataTransfer();
    dt.items.add(new File(["<h1>elsewhere</h1>"], "elsewhere.html", { type: "text/html" }));
    const event = new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true });
    document.querySelector("[role=tablist]")!.dispatchEvent(event);
    return event.defaultPrevented;
  });
  expect(refused).toBe(true);
  expect(page.url()).toBe(url);
  await expect(page.getByTestId("upload-drop-area")).toBeVisible();
});
