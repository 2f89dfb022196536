import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CAROUSEL_INTERVAL_MS } from "../carouselSlides";
import { ProductCarousel } from "../ProductCarousel";
import { routerFuture } from "./homeFixture";

function renderCarousel(editMode = false) {
  return render(
    <MemoryRouter future={routerFuture}>
      <Routes>
        <Route path="/" element={<ProductCarousel editMode={editMode} />} />
        <Route path="/tools/pictoloom" element={<p>generator</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

const slide = () => document.querySelector("[data-slide]")!.getAttribute("data-slide");
const tick = (ms: number) => act(() => vi.advanceTimersByTime(ms));

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("ProductCarousel", () => {
  it("advances every five seconds and wraps after the third", () => {
    renderCarousel();
    expect(screen.getByText("ORVANE AI · TOOL 01")).toBeInTheDocument();
    const seen = [slide()];
    for (let i = 0; i < 3; i++) {
      tick(CAROUSEL_INTERVAL_MS - 1);
      expect(slide()).toBe(seen.at(-1));
      tick(1);
      seen.push(slide());
    }
    expect(seen).toEqual(["1", "2", "3", "1"]);
  });

  it("pauses under the pointer and restarts a full interval when it leaves", () => {
    renderCarousel();
    const box = screen.getByRole("region", { name: "产品轮播" });
    tick(4000);
    fireEvent.mouseEnter(box);
    tick(20_000);
    expect(slide()).toBe("1");
    fireEvent.mouseLeave(box);
    tick(CAROUSEL_INTERVAL_MS - 1);
    expect(slide()).toBe("1");
    tick(1);
    expect(slide()).toBe("2");
  });

  it("shows a side card's slide on click, Enter or Space and restarts the interval", () => {
    renderCarousel();
    const [first, second, third] = screen
      .getAllByRole("button")
      .filter((b) => b.hasAttribute("aria-pressed"));
    tick(4000);
    fireEvent.click(second);
    expect(slide()).toBe("2");
    expect(screen.getByText("ORVANE AI · TOOL 02")).toBeInTheDocument();
    tick(4000);
    fireEvent.keyDown(third, { key: "Enter" });
    expect(slide()).toBe("3");
    fireEvent.keyDown(first, { key: " " });
    expect(slide()).toBe("1");
    tick(CAROUSEL_INTERVAL_MS - 1);
    expect(slide()).toBe("1");
  });

  it.each([
    ["a click", (card: HTMLElement) => fireEvent.click(card)],
    ["Enter", (card: HTMLElement) => fireEvent.keyDown(card, { key: "Enter" })],
    ["Space", (card: HTMLElement) => fireEvent.keyDown(card, { key: " " })],
  ])("stays paused under the pointer when %s chooses a slide", (_, choose) => {
    renderCarousel();
    const box = screen.getByRole("region", { name: "产品轮播" });
    const third = screen.getAllByRole("button").filter((b) => b.hasAttribute("aria-pressed"))[2];
    fireEvent.mouseEnter(box);
    choose(third);
    tick(3 * CAROUSEL_INTERVAL_MS);
    expect(slide()).toBe("3");
    fireEvent.mouseLeave(box);
    tick(CAROUSEL_INTERVAL_MS);
    expect(slide()).toBe("1");
  });

  it("opens slide 1 in the app and asks a new window for the others", () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    renderCarousel();
    tick(CAROUSEL_INTERVAL_MS);
    fireEvent.click(screen.getByRole("button", { name: "了解详情" }));
    expect(open).toHaveBeenCalledWith(
      expect.stringMatching(/^https:\/\/[a-z]+\.orvane\.example\//),
      "_blank",
      expect.any(String),
    );
    tick(2 * CAROUSEL_INTERVAL_MS);
    fireEvent.click(screen.getByRole("button", { name: "立即使用" }));
    expect(screen.getByText("generator")).toBeInTheDocument();
  });

  it("renders nothing in edit mode", () => {
    const { container } = renderCarousel(true);
    expect(container).toBeEmptyDOMElement();
  });
});
