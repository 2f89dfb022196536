import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { mediaOf, RequestTree } from "./RequestTree";

describe("media in a request", () => {
  it.each([
    ["an image data URL", "data:image/png;base64,AA", { url: "data:image/png;base64,AA", video: false }],
    ["a video data URL", "data:video/mp4;base64,AA", { url: "data:video/mp4;base64,AA", video: true }],
    ["other text", "https://x/a.png", undefined],
    [
      "an object by mime_type, URL-safe base64 turned back",
      { mime_type: "image/png", data: "a-b_c" },
      { url: "data:image/png;base64,a+b/c", video: false },
    ],
    [
      "an object by media_type",
      { media_type: "video/webm", data: "AA" },
      { url: "data:video/webm;base64,AA", video: true },
    ],
    [
      "an object whose mime_type wins over media_type",
      { mime_type: "text/plain", media_type: "image/png", data: "AA" },
      undefined,
    ],
    ["an object with empty data", { mime_type: "image/png", data: "" }, undefined],
    ["an object with data that is no text", { mime_type: "image/png", data: 1 }, undefined],
  ])("%s", (_, value, media) => expect(mediaOf(value)).toEqual(media));

  it("shows a closed media object as the media only, an open one above its fields", async () => {
    const user = userEvent.setup();
    const { container } = render(
      <RequestTree label="part" value={{ mime_type: "video/mp4", data: "AA" }} open={false} />,
    );
    expect(container.querySelector("video")?.getAttribute("src")).toBe("data:video/mp4;base64,AA");
    expect(screen.queryByText("mime_type:")).toBeNull();
    await user.click(screen.getByRole("button", { name: /part/ }));
    expect(container.querySelector("video")).toBeTruthy();
    expect(screen.getByText("mime_type:")).toBeTruthy();
  });
});

describe("the request tree", () => {
  it("labels named tools by their names, closed, and counts items and keys", () => {
    render(
      <RequestTree
        label="request"
        value={{ tools: [{ name: "create_file", x: 1 }, { type: "web" }], messages: [{ role: "user" }] }}
      />,
    );
    expect(screen.getByRole("button", { name: "▾ request object · 2 keys" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "▾ tools array · 2 items" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "▸ create_file object · 2 keys" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "▾ [1] object · 1 key" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "▾ [0] object · 1 key" })).toBeTruthy();
  });

  it("starts closed from depth 5", () => {
    render(<RequestTree label="a" value={{ b: { c: { d: { e: { f: { g: 1 } } } } } }} />);
    expect(screen.getByRole("button", { name: /^▾ e / })).toBeTruthy();
    expect(screen.getByRole("button", { name: /^▸ f / })).toBeTruthy();
    expect(screen.queryByText("g:")).toBeNull();
  });

  it.each([
    ["null", null, "null"],
    ["a number", 3, "3"],
    ["a boolean", false, "false"],
  ])("shows %s as text", (_, value, text) => {
    render(<RequestTree label="v" value={value} />);
    expect(screen.getByText(text)).toBeTruthy();
  });
});

const long = (n: number) => `**Bold** words and <b>raw</b> markup ${"x".repeat(n)}`.slice(0, n);

describe("texts in the request tree", () => {
  it.each(["text", "content", "system", "system_instruction", "instructions"])(
    "renders a long %s as Markdown without raw HTML, and shows it raw on demand",
    async (label) => {
      const user = userEvent.setup();
      const { container } = render(<RequestTree label={label} value={long(200)} />);
      expect(container.querySelector("strong")?.textContent).toBe("Bold");
      expect(container.querySelector("b")).toBeNull();
      expect(screen.getByText(/<b>raw<\/b>/)).toBeTruthy();
      await user.click(screen.getByRole("button", { name: "Show raw" }));
      expect(container.querySelector("strong")).toBeNull();
      expect(screen.getByText(/^\*\*Bold\*\*/)).toBeTruthy();
      expect(screen.getByRole("button", { name: "Show rendered" })).toBeTruthy();
    },
  );

  it.each([
    ["a Markdown label's text of 80 characters", "text", 80, "whole"],
    ["a Markdown label's text above 20,000 characters", "text", 20001, "cut"],
    ["another label's text of 280 characters", "role", 280, "whole"],
    ["another label's text of 281 characters", "role", 281, "cut"],
  ])("shows %s as plain text, %s", async (_, label, length, shown) => {
    const user = userEvent.setup();
    const value = long(length);
    const { container } = render(<RequestTree label={label} value={value} />);
    expect(container.querySelector("strong")).toBeNull();
    if (shown === "whole") {
      expect(screen.getByText(value)).toBeTruthy();
      expect(screen.queryByRole("button")).toBeNull();
      return;
    }
    expect(screen.getByText(`${value.slice(0, 280)}…`, { exact: false })).toBeTruthy();
    await user.click(screen.getByRole("button", { name: `Show all ${length} chars` }));
    expect(screen.getByText(value, { exact: false })).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Collapse" }));
    expect(screen.getByText(`${value.slice(0, 280)}…`, { exact: false })).toBeTruthy();
  });
});
