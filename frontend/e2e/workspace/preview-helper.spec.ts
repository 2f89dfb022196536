import type { Frame, Page } from "@playwright/test";
import { expect, test } from "../fixtures";
import {
  newDocumentToken,
  streamedPreviewDocument,
  withHelper,
} from "../../src/features/workspace/preview/selectHelper";

// The select helper in a real document: a sandboxed frame like the preview's, under a bare page
// that plays the interface's part (it records the helper's reports and sends its commands). Every
// case runs on both forms of the preview's document: the whole page with the helper put in, and a
// streamed document into which the page is written in parts (cut anywhere, mid-tag included).
const HOST = `<!doctype html><body style="margin:0">
<iframe id="f" sandbox="allow-scripts" style="width:800px;height:600px;border:0;display:block"></iframe>
<script>
  const f = document.getElementById("f");
  window.reports = [];
  addEventListener("message", (e) => { if (e.source === f.contentWindow) reports.push(e.data); });
  window.command = (m) => f.contentWindow.postMessage({ __plm: 1, ...m }, "*");
</script></body>`;

const PAGE = `<!doctype html><html><head><style>body { margin: 0; height: 3000px; }</style>
<script>
  window.seen = [];
  window.cursorBeforePageScripts = !!document.getElementById("__plm-select-cursor");
  addEventListener("click", () => seen.push("window click"), true);
  addEventListener("mousedown", () => seen.push("window mousedown"), true);
  addEventListener("keydown", (e) => seen.push("key " + e.key));
</script></head><body>
<div id="near" style="position:absolute;top:10px;left:20px;width:80px;height:16px">near</div>
<div id="box" style="position:absolute;top:40px;left:50px;width:100px;height:20px"><span id="inner">in</span></div>
<a id="link" href="https://example.invalid/away" onclick="seen.push('link handler')" style="position:absolute;top:100px;left:20px">away</a>
<form id="form" action="https://example.invalid/post" onsubmit="seen.push('submit')" style="position:absolute;top:140px;left:20px"><button id="send">send</button></form>
<a id="anchor" href="#far" style="position:absolute;top:180px;left:20px">to far</a>
<div id="far" style="position:absolute;top:2500px">far</div>
</body></html>`;

type Form = "whole" | "streamed";
const FORMS: Form[] = ["whole", "streamed"];

async function openHelper(
  page: Page,
  selectOn: boolean,
  form: Form,
): Promise<{ frame: Frame; token: string }> {
  await page.setContent(HOST);
  const token = newDocumentToken();
  await page.evaluate(
    (doc) => {
      (document.getElementById("f") as HTMLIFrameElement).srcdoc = doc;
    },
    form === "whole" ? withHelper(PAGE, token, selectOn) : streamedPreviewDocument(token, selectOn),
  );
  await expect.poll(async () => (await reports(page)).length).toBeGreaterThan(0);
  if (form === "streamed") {
    const cuts = [0, 333, 701, PAGE.length];
    for (let i = 1; i < cuts.length; i++) {
      const end = i === cuts.length - 1;
      await command(page, { type: "write", at: cuts[i - 1], text: PAGE.slice(cuts[i - 1], cuts[i]), end });
    }
    await expect.poll(async () => (await reports(page)).at(-1)).toMatchObject({ type: "written", end: true });
  }
  const frame = page.frames().find((f) => f !== page.mainFrame())!;
  // The helper may report before Playwright has seen the frame leave about:blank; a test that
  // compares the frame's address later needs the srcdoc one.
  await expect.poll(() => frame.url()).toBe("about:srcdoc");
  await frame.waitForLoadState();
  return { frame, token };
}

// What the host page and the previewed page keep on their windows.
type Host = Window & { reports: Array<Record<string, unknown>>; command: (m: unknown) => void };
type Previewed = Window & { seen: string[]; cursorBeforePageScripts: boolean };

// A barrier's echo, which the host page records like any message from the frame.
const ECHO = "__e2e_echo";
const reports = (page: Page) =>
  page.evaluate((echo) => (window as unknown as Host).reports.filter((r) => !r?.[echo]), ECHO);
const seen = (frame: Frame) => frame.evaluate(() => (window as unknown as Previewed).seen);
const command = (page: Page, message: unknown) =>
  page.evaluate((m) => (window as unknown as Host).command(m), message);

/**
 * Has the frame echo each message that carries the echo key back to the host page (a listener
 * put in after the document's last opening, which takes every listener away).
 */
const echoInFrame = (frame: Frame) =>
  frame.evaluate((echo) => {
    const own = window as unknown as Record<string, unknown>;
    if (own[echo]) return;
    own[echo] = true;
    const up = window.parent;
    addEventListener("message", (e) => {
      const data = e.data as Record<string, unknown> | null;
      if (data && data[echo]) up.postMessage({ [echo]: data[echo] }, "*");
    });
  }, ECHO);

/** Waits until the host page has the echoes of these barriers. */
const echoed = (page: Page, names: string[]) =>
  expect
    .poll(
      () =>
        page.evaluate(
          (echo) => (window as unknown as Host).reports.flatMap((r) => (r?.[echo] ? [r[echo]] : [])),
          ECHO,
        ),
      { message: `the frame's echo of ${names.join(", ")}` },
    )
    .toEqual(expect.arrayContaining(names));

/**
 * Waits until the frame has handled every command the host page sent before: a message from the
 * same window after them, echoed back (one window's messages to another arrive in order, and any
 * report the frame made on them was posted before the echo). A write taken into a closed document
 * would open it anew, which takes the echo away too: the wait then fails.
 */
async function commandsHandled(page: Page, frame: Frame, name: string) {
  await echoInFrame(frame);
  await page.evaluate(
    ([echo, name]) =>
      (document.getElementById("f") as HTMLIFrameElement).contentWindow!.postMessage({ [echo]: name }, "*"),
    [ECHO, name],
  );
  await echoed(page, [name]);
}
const styleOf = (frame: Frame, id: string) =>
  frame.evaluate((id) => {
    const box = document.getElementById(id);
    if (!box) return null;
    const label = box.firstElementChild as HTMLElement;
    const { display, top, left, width, height, zIndex, border, background } = box.style;
    return {
      display,
      top,
      left,
      width,
      height,
      zIndex,
      border,
      background,
      label: label.textContent,
      labelTop: label.style.top,
    };
  }, id);

for (const form of FORMS) {
  test(`${form}: runs before the page's scripts, outlines hover and pick with the exact geometry, and reports the pick`, async ({
    page,
  }) => {
    const { frame, token } = await openHelper(page, true, form);
    // A streamed document gets the cursor style after the first write that gives it a head.
    if (form === "whole") {
      expect(await frame.evaluate(() => (window as unknown as Previewed).cursorBeforePageScripts)).toBe(true);
    }
    expect(await frame.evaluate(() => document.getElementById("__plm-select-cursor")?.textContent)).toBe(
      "* { cursor: crosshair !important; }",
    );
    expect((await reports(page))[0]).toEqual({ __plm: 1, token, type: "ready" });

    await frame.hover("#near");
    expect(await styleOf(frame, "__plm-hover-overlay")).toMatchObject({
      display: "block",
      top: "10px",
      left: "20px",
      width: "80px",
      height: "16px",
      zIndex: "2147483646",
      label: "<div>",
      labelTop: "3px",
    });
    await frame.hover("#box", { position: { x: 90, y: 10 } });
    expect(await styleOf(frame, "__plm-hover-overlay")).toMatchObject({ top: "40px", labelTop: "-24px" });

    await frame.click("#box", { position: { x: 90, y: 10 } });
    await expect.poll(async () => (await reports(page)).at(-1)?.type).toBe("pick");
    expect((await reports(page)).at(-1)).toEqual({
      __plm: 1,
      token,
      type: "pick",
      seq: 1,
      facts: {
        html: '<div id="box" style="position:absolute;top:40px;left:50px;width:100px;height:20px"><span id="inner">in</span></div>',
        tagName: "div",
        path: ["body", "div"],
        sameMarkupCount: 1,
        sameMarkupPosition: 1,
      },
    });
    expect((await styleOf(frame, "__plm-hover-overlay"))?.display).toBe("none");
    // The selection outline is drawn once the interface has taken the pick.
    expect(await styleOf(frame, "__plm-selection-overlay")).toBeNull();
    await command(page, { type: "selection", seq: 1 });
    await expect
      .poll(() => styleOf(frame, "__plm-selection-overlay"))
      .toMatchObject({
        display: "block",
        top: "37px",
        left: "47px",
        width: "106px",
        height: "26px",
        zIndex: "2147483645",
        label: "✓ <div>",
        labelTop: "-24px",
      });

    // Hovering the selected element, or anything inside it, shows no hover outline.
    await frame.hover("#near");
    await frame.hover("#inner");
    expect((await styleOf(frame, "__plm-hover-overlay"))?.display).toBe("none");
    await frame.hover("#box", { position: { x: 95, y: 15 } });
    expect((await styleOf(frame, "__plm-hover-overlay"))?.display).toBe("none");

    // Scrolling moves the outline with the element.
    await frame.evaluate(() => scrollTo(0, 30));
    await expect.poll(async () => (await styleOf(frame, "__plm-selection-overlay"))?.top).toBe("7px");
    expect((await styleOf(frame, "__plm-selection-overlay"))?.labelTop).toBe("3px");

    // The interface clears the selection: the outline hides and stays.
    await command(page, { type: "selection", seq: null });
    await expect.poll(async () => (await styleOf(frame, "__plm-selection-overlay"))?.display).toBe("none");
  });

  test(`${form}: a click in select mode reaches none of the page's own handlers, links or forms`, async ({
    page,
  }) => {
    const { frame } = await openHelper(page, true, form);
    const before = frame.url();
    for (const target of ["#link", "#send", "#box"]) await frame.click(target);
    await expect.poll(async () => (await reports(page)).filter((r) => r.type === "pick").length).toBe(3);
    expect(await seen(frame)).toEqual([]);
    expect(frame.url()).toBe(before);
    expect(page.frames()).toHaveLength(2);
  });

  test(`${form}: Escape in the frame leaves select mode; with select mode off it reaches the page`, async ({
    page,
  }) => {
    const { frame, token } = await openHelper(page, true, form);
    await frame.hover("#near");
    // A key goes to the focused frame: focus a link of the previewed page.
    await frame.focus("#link");
    await page.keyboard.press("Escape");
    await expect.poll(async () => (await reports(page)).at(-1)).toEqual({ __plm: 1, token, type: "escape" });
    expect(await seen(frame)).toEqual([]);
    for (const id of ["__plm-select-cursor", "__plm-hover-overlay", "__plm-selection-overlay"]) {
      expect(await frame.evaluate((id) => document.getElementById(id), id)).toBeNull();
    }
    await page.keyboard.press("Escape");
    await expect.poll(() => seen(frame)).toEqual(["key Escape"]);
    await frame.click("#near");
    expect(await seen(frame)).toEqual(["key Escape", "window mousedown", "window click"]);
  });

  test(`${form}: outside select mode a '#' link neither scrolls nor navigates, and the page's clicks work`, async ({
    page,
  }) => {
    const { frame } = await openHelper(page, false, form);
    const before = frame.url();
    await frame.click("#anchor");
    expect(await frame.evaluate(() => [scrollY, location.hash])).toEqual([0, ""]);
    expect(frame.url()).toBe(before);
    expect(await seen(frame)).toEqual(["window mousedown", "window click"]);
    expect(await frame.evaluate(() => document.getElementById("__plm-select-cursor"))).toBeNull();
    // Entering select mode puts the cursor style in.
    await command(page, { type: "mode", on: true });
    await expect
      .poll(() => frame.evaluate(() => !!document.getElementById("__plm-select-cursor")))
      .toBe(true);
  });

  test(`${form}: commands from any window but the parent are ignored`, async ({ page }) => {
    const { frame } = await openHelper(page, false, form);
    // Each sender follows its command with a barrier, echoed to the host once the frame has it.
    await echoInFrame(frame);
    await frame.evaluate((echo) => {
      window.postMessage({ __plm: 1, type: "mode", on: true }, "*");
      window.postMessage({ [echo]: "own window" }, "*");
      const child = document.createElement("iframe");
      child.srcdoc = `<script>parent.postMessage({ __plm: 1, type: "mode", on: true }, "*");
        parent.postMessage({ ${echo}: "child frame" }, "*")</script>`;
      document.body.appendChild(child);
    }, ECHO);
    await echoed(page, ["own window", "child frame"]);
    expect(await frame.evaluate(() => document.getElementById("__plm-select-cursor"))).toBeNull();
  });
}

// A page of scripts that say when they run, cut in the middle of its second script's tag.
const STEPS = `<!doctype html><html><head><script>
  window.order = ["head"];
  addEventListener("DOMContentLoaded", () => order.push("ready"));
  addEventListener("load", () => order.push("load"));
</script></head><body><p id="one">one</p><script>order.push("one")</script><scr`;
const REST = `ipt>order.push("two")</script><p id="two">two</p></body></html>`;

test("a streamed document runs each script once as it arrives, loads at the end, and takes only writes that continue it", async ({
  page,
}) => {
  await page.setContent(HOST);
  const token = newDocumentToken();
  await page.evaluate(
    (doc) => {
      (document.getElementById("f") as HTMLIFrameElement).srcdoc = doc;
    },
    streamedPreviewDocument(token, false),
  );
  await expect.poll(async () => (await reports(page)).length).toBe(1);
  const frame = page.frames().find((f) => f !== page.mainFrame())!;
  const state = () =>
    frame.evaluate(() => ({
      order: (window as unknown as { order?: string[] }).order,
      readyState: document.readyState,
      text: Array.from(document.querySelectorAll("p"), (p) => p.textContent).join(""),
      // The page's scroll bar: hidden until the last write.
      bar: getComputedStyle(document.documentElement).scrollbarWidth,
    }));

  await command(page, { type: "write", at: 0, text: STEPS, end: false });
  await expect
    .poll(async () => (await reports(page)).at(-1))
    .toEqual({
      __plm: 1,
      token,
      type: "written",
      length: STEPS.length,
      end: false,
    });
  expect(await state()).toEqual({ order: ["head", "one"], readyState: "loading", text: "one", bar: "none" });

  // Neither a write that skips or repeats text nor one from the page itself is taken.
  await command(page, { type: "write", at: 3, text: REST, end: true });
  await frame.evaluate(
    (rest) => window.postMessage({ __plm: 1, type: "write", at: 0, text: rest, end: true }, "*"),
    REST,
  );
  await commandsHandled(page, frame, "after the refused writes");
  expect(await reports(page)).toHaveLength(2);
  expect((await state()).order).toEqual(["head", "one"]);

  await command(page, { type: "write", at: STEPS.length, text: REST, end: true });
  await expect.poll(async () => (await state()).order).toEqual(["head", "one", "two", "ready", "load"]);
  expect(await state()).toMatchObject({ readyState: "complete", text: "onetwo" });
  expect((await state()).bar).toBe("auto");
  expect((await reports(page)).at(-1)).toMatchObject({
    type: "written",
    length: STEPS.length + REST.length,
    end: true,
  });
  // A closed document takes no more.
  await command(page, { type: "write", at: STEPS.length + REST.length, text: "<p>late</p>", end: true });
  await commandsHandled(page, frame, "after the late write");
  expect((await state()).text).toBe("onetwo");
  expect(await reports(page)).toHaveLength(3);
});
