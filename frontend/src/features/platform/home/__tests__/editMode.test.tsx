import { fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { MemoryRouter } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { stubFetch } from "@/test/fetchStub";
import { freshProtectedStorage } from "@/shared/account/__tests__/platformFixture";
import { normalizePlatformConfig, type EditSelection, type PlatformConfig } from "../../config";
import PlatformHome from "../PlatformHome";
import { MY_TOOLS_KEY } from "../myTools";
import { routerFuture, tool } from "./homeFixture";

const ACCENT_OUTLINE = "2px solid #5B3DF5";

/** A console in miniature: it keeps the configuration and the selection the canvas reports. */
function Host({ initial, onChange }: { initial: PlatformConfig; onChange?: (c: PlatformConfig) => void }) {
  const [config, setConfig] = useState(initial);
  const [selection, setSelection] = useState<EditSelection | null>(null);
  return (
    <>
      <PlatformHome
        editMode
        configOverride={config}
        onConfigChange={(next) => {
          onChange?.(next);
          setConfig(next);
        }}
        selection={selection}
        onSelectionChange={setSelection}
      />
      <output data-testid="selection">{JSON.stringify(selection)}</output>
    </>
  );
}

function renderHost(config: PlatformConfig, onChange?: (c: PlatformConfig) => void) {
  return render(
    <MemoryRouter future={routerFuture}>
      <Host initial={config} onChange={onChange} />
    </MemoryRouter>,
  );
}

const base = () =>
  normalizePlatformConfig({
    tools: [tool("a"), tool("b", { cardHeight: 300, status: "coming-soon" })],
    layout: { bannerHeight: 116 },
  });
const selection = () => JSON.parse(screen.getByTestId("selection").textContent!);
const card = (name: string) => screen.getByRole("heading", { name }).closest("article") as HTMLElement;

function drag(handle: Element, dy: number) {
  fireEvent.mouseDown(handle, { clientY: 500 });
  fireEvent.mouseMove(window, { clientY: 500 + dy });
}

beforeEach(freshProtectedStorage);
afterEach(() => vi.unstubAllGlobals());

describe("edit mode", () => {
  it("loads nothing, hides the carousel and shows the host's configuration", () => {
    const platform = stubFetch({});
    renderHost(base());
    expect(platform.seen).toEqual([]);
    expect(screen.queryByRole("region", { name: "产品轮播" })).toBeNull();
    expect(screen.queryByTestId("library-bar")).toBeNull();
    expect(screen.getAllByRole("article")).toHaveLength(2);
  });

  it.each<[string, () => Element, EditSelection, string]>([
    ["the banner", () => screen.getByRole("heading", { level: 1 }), { kind: "banner-title" }, "Banner 标题"],
    ["the subtitle", () => screen.getByText(/一个账号/), { kind: "banner-subtitle" }, "副标题"],
    [
      "a card's name",
      () => within(card("工具 a")).getByRole("heading"),
      { kind: "tool", id: "a", field: "name" },
      "名称",
    ],
    [
      "a card's button",
      () => within(card("工具 a")).getByRole("button"),
      { kind: "tool", id: "a", field: "buttonText" },
      "按钮",
    ],
    [
      "a card's status",
      () => within(card("工具 b")).getByText("未上架"),
      { kind: "tool", id: "b", field: "status" },
      "状态",
    ],
    [
      "a card's features",
      () => within(card("工具 b")).getByText("特性"),
      { kind: "tool", id: "b", field: "features" },
      "特性",
    ],
    [
      "a card's description",
      () => within(card("工具 a")).getByText("介绍 a"),
      { kind: "tool", id: "a", field: "description" },
      "介绍",
    ],
    ["the footer's copyright", () => screen.getByText(/©/), { kind: "footer-copyright" }, "版权行"],
    [
      "the coming-soon subtitle",
      () => screen.getByText("Orvane AI 将持续上架新工具"),
      { kind: "coming-subtitle" },
      "副标题",
    ],
  ])("a click on %s selects only it and tags it", (_, target, expected, tag) => {
    renderHost(base());
    fireEvent.click(target());
    expect(selection()).toEqual(expected);
    const selected = document.querySelectorAll("[data-selected]");
    expect(selected).toHaveLength(1);
    expect((selected[0] as HTMLElement).style.outline).toBe(ACCENT_OUTLINE);
    expect(selected[0]).toHaveTextContent(tag);
  });

  it("outlines the innermost region under the pointer with a dashed line", () => {
    renderHost(base());
    const name = within(card("工具 a")).getByRole("heading");
    fireEvent.mouseOver(name);
    expect(name.style.outline).toBe("2px dashed rgba(91,61,245,0.5)");
    expect(card("工具 a").style.outline).toBe("");
    fireEvent.mouseLeave(name);
    expect(name.style.outline).toBe("");
  });

  it("card buttons open nothing; a 我的工具 row selects the tool's name", () => {
    localStorage.setItem(MY_TOOLS_KEY, JSON.stringify(["a"]));
    const { container } = renderHost(base());
    fireEvent.click(within(card("工具 a")).getByRole("button"));
    const row = within(screen.getByRole("list", { name: "我的工具" })).getByRole("button", {
      name: "工具 a",
    });
    expect(
      within(screen.getByRole("list", { name: "我的工具" })).queryByRole("button", { name: /移除/ }),
    ).toBeNull();
    fireEvent.click(row);
    expect(selection()).toEqual({ kind: "tool", id: "a", field: "name" });
    expect(container.ownerDocument.defaultView!.location.pathname).toBe("/");
  });

  it.each([
    ["the banner down", "banner", 40, { layoutBanner: 156 }],
    ["the banner far up", "banner", -1000, { layoutBanner: 72 }],
    ["a card without a height, from 220", "a", 15.4, { a: 235 }],
    ["a card without a height, far up", "a", -500, { a: 72 }],
    ["a card with a height", "b", -28.6, { b: 271 }],
  ])("dragging %s", (_, which, dy, expected) => {
    const changes: PlatformConfig[] = [];
    renderHost(base(), (c) => changes.push(c));
    const handle =
      which === "banner"
        ? screen.getByRole("heading", { level: 1 }).parentElement!.querySelector("[data-resize-handle]")!
        : card(`工具 ${which}`).querySelector(":scope > [data-resize-handle]")!;
    expect(handle).toHaveAttribute("title", "拖拽调整高度");
    drag(handle, dy);
    const last = changes.at(-1)!;
    if ("layoutBanner" in expected) {
      expect(selection()).toEqual({ kind: "layout-banner" });
      expect(last.layout.bannerHeight).toBe(expected.layoutBanner);
    } else {
      const [id, height] = Object.entries(expected)[0];
      expect(selection()).toEqual({ kind: "tool", id, field: "resize" });
      expect(last.tools.find((t) => t.id === id)!.cardHeight).toBe(height);
      expect(last.tools.filter((t) => t.id !== id)).toEqual(base().tools.filter((t) => t.id !== id));
    }
    // A layout-banner selection outlines nothing.
    if (which === "banner") expect(document.querySelectorAll("[data-selected]")).toHaveLength(0);

    fireEvent.mouseUp(window);
    const count = changes.length;
    fireEvent.mouseMove(window, { clientY: 900 });
    expect(changes).toHaveLength(count);
  });

  it("follows the moves of one drag and keeps nothing of its own", () => {
    const changes: PlatformConfig[] = [];
    const initial = base();
    const { rerender } = render(
      <MemoryRouter future={routerFuture}>
        <PlatformHome editMode configOverride={initial} onConfigChange={(c) => changes.push(c)} />
      </MemoryRouter>,
    );
    const handle = card("工具 a").querySelector(":scope > [data-resize-handle]")!;
    drag(handle, 10);
    fireEvent.mouseMove(window, { clientY: 530 });
    fireEvent.mouseUp(window);
    expect(changes.map((c) => c.tools[0].cardHeight)).toEqual([230, 250]);
    // The host took none of the changes, so the canvas still shows what it was given.
    expect(card("工具 a").style.minHeight).toBe("");
    expect(initial.tools[0].cardHeight).toBeUndefined();
    rerender(
      <MemoryRouter future={routerFuture}>
        <PlatformHome editMode configOverride={{ ...initial, banner: { title: "新", subtitle: "" } }} />
      </MemoryRouter>,
    );
    expect(screen.getByRole("heading", { level: 1, name: "新" })).toBeInTheDocument();
  });

  it("shows its own initial copy while no configuration is given", () => {
    render(
      <MemoryRouter future={routerFuture}>
        <PlatformHome editMode />
      </MemoryRouter>,
    );
    expect(screen.getByRole("heading", { level: 1, name: "Orvane AI 管理 · 工具平台" })).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Orvane 图片转代码" })).toBeInTheDocument();
  });
});
