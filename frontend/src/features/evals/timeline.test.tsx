import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { RequestTree } from "./RequestTree";
import { RunTimeline } from "./RunTimeline";
import type { RunEvent } from "./timeline";

const PIC = (n: number) => `data:image/png;base64,UE5H${n}`;

/** One step with one tool call of `name`. */
const toolEvents = (name: string, args: unknown, summary?: unknown): RunEvent[] => [
  { type: "llm_call_start", step: 1, api_model_name: "m" },
  { type: "llm_call_end", step: 1, usage: { input: 1, output: 1, cache_read: 0 } },
  { type: "tool_call_start", step: 1, tool_event_id: "t", name, arguments: args },
  { type: "tool_call_end", step: 1, tool_event_id: "t", name, ok: true, duration_ms: 5, summary },
];

const showTimeline = (events: RunEvent[]) =>
  render(<RunTimeline events={events} view="readable" expansion="expanded" epoch={0} />);

const pictures = () => screen.queryAllByRole("img").map((i) => i.getAttribute("src"));

describe("readable tool summaries", () => {
  it.each([
    [
      "generate_images",
      {},
      { images: [{ url: PIC(1), prompt: "a red sofa" }, { prompt: "a blue lamp" }] },
      ["a red sofa", "a blue lamp", "Failed"],
      [PIC(1)],
    ],
    [
      "remove_backgrounds",
      {},
      { images: [{ image_url: PIC(1), result_url: PIC(2) }, {}] },
      ["Before", "After", "Missing", "Failed"],
      [PIC(1), PIC(2)],
    ],
    [
      "edit_images",
      { edits: [{ prompt: "ignored: the summary has images" }] },
      {
        images: [
          { prompt: "make it night", image_urls: [PIC(1), PIC(2), PIC(3)], result_url: PIC(4) },
          { prompt: "warmer", aspect_ratio: "16:9", image_urls: [PIC(5)], error: "quota exceeded" },
        ],
      },
      [
        "Edit 1",
        "match_input_image",
        "make it night",
        "Reference images",
        "Result URL",
        "Edit 2",
        "16:9",
        "quota exceeded",
        "Failed",
      ],
      [PIC(1), PIC(4), PIC(2), PIC(3), PIC(5)],
    ],
    [
      "edit_images",
      { edits: [{ prompt: "from the arguments", image_urls: [PIC(1)] }] },
      undefined,
      ["Edit 1", "from the arguments", "Failed"],
      [PIC(1)],
    ],
    ["save_assets", {}, { images: [{ public_url: PIC(1) }, {}] }, ["Permanent URL", "Failed"], [PIC(1)]],
    [
      "extract_assets",
      {},
      {
        assets: [
          { data_url: PIC(1), description: "logo", box_2d: [1, 2, 3, 4] },
          { status: "cropped away" },
          {},
        ],
      },
      ["logo", "ok", "1, 2, 3, 4", "Asset 2", "cropped away", "Asset 3", "missing"],
      [PIC(1)],
    ],
    [
      "screenshot_preview",
      {},
      { screenshots: [{ viewport: "mobile", image_url: PIC(2) }] },
      ["desktop", "Missing", "mobile"],
      [PIC(2)],
    ],
  ])("%s shows its pictures and what is missing", (name, args, summary, texts, shown) => {
    showTimeline(toolEvents(name, args, summary));
    for (const t of texts) expect(screen.getAllByText(t, { exact: false }).length).toBeGreaterThan(0);
    expect(pictures()).toEqual(shown);
    expect(screen.queryByText("Input")).toBeNull();
  });

  it("shows an error of the summary with the input instead of any view", () => {
    showTimeline(
      toolEvents("generate_images", { prompt: "x" }, { error: "no key", images: [{ url: PIC(1) }] }),
    );
    expect(screen.getByText("Error")).toBeTruthy();
    expect(screen.getByText("no key")).toBeTruthy();
    expect(pictures()).toEqual([]);
  });

  it("shows an unknown tool's input and output as JSON cut after 2,000 characters", () => {
    showTimeline(toolEvents("retrieve_option", { index: 2, pad: "y".repeat(3000) }, { ok: 1 }));
    const input = screen.getByText("Input").nextElementSibling!.textContent!;
    expect(input.startsWith('{\n  "index": 2,')).toBe(true);
    expect(input).toHaveLength(2001);
    expect(input.endsWith("…")).toBe(true);
  });
});

describe("pictures of the timeline", () => {
  it("open in the viewer, which steps through them all and closes on Escape", () => {
    const events = [
      ...toolEvents(
        "screenshot_preview",
        {},
        {
          screenshots: [
            { viewport: "desktop", image_url: PIC(1) },
            { viewport: "mobile", image_url: PIC(2) },
          ],
        },
      ),
      { type: "llm_call_start", step: 2, request: { image: PIC(3) } },
    ];
    render(<RunTimeline events={events} view="raw" expansion="expanded" epoch={0} />);
    fireEvent.click(screen.getAllByRole("img", { name: "image_url" })[1]);
    const viewer = () => screen.getByRole("dialog", { name: "Picture viewer" });
    expect(within(viewer()).getByText("2 / 3")).toBeTruthy();
    expect(document.body.style.overflow).toBe("hidden");
    fireEvent.keyDown(window, { key: "ArrowRight" });
    expect(within(viewer()).getByRole("img").getAttribute("src")).toBe(PIC(3));
    fireEvent.keyDown(window, { key: "ArrowRight" });
    expect(within(viewer()).getByText("1 / 3")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.body.style.overflow).toBe("");
  });

  it("outside the timeline are links to themselves in a new window", () => {
    render(<RequestTree label="request" value={{ image: PIC(1) }} />);
    const link = screen.getByRole("img", { name: "image" }).closest("a")!;
    expect([link.getAttribute("href"), link.getAttribute("target")]).toEqual([PIC(1), "_blank"]);
  });
});
