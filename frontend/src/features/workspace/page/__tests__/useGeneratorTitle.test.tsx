import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../stores/appStore";
import { resetWorkspaceForTests } from "../../testing/resetWorkspace";
import { useGeneratorTitle } from "../useGeneratorTitle";

const PROGRAM = { protocol: "orvane:", hostname: "localhost" };
const DEV_SERVER = { protocol: "http:", hostname: "localhost" };

/** Images whose loads the test finishes by hand, in any order. */
class ManualImage {
  static made: ManualImage[] = [];
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  crossOrigin = "";
  src = "";
  naturalWidth = 32;
  naturalHeight = 32;
  width = 32;
  height = 32;
  constructor() {
    ManualImage.made.push(this);
  }
}

let icon: HTMLLinkElement;
const fills: string[] = [];

beforeEach(() => {
  resetWorkspaceForTests();
  document.title = "Start";
  icon = document.createElement("link");
  icon.rel = "icon";
  icon.href = "/favicon/main.png";
  document.head.append(icon);
  ManualImage.made = [];
  fills.length = 0;
});
afterEach(() => {
  icon.remove();
  vi.unstubAllGlobals();
});

describe("the document title and icon", () => {
  it("follow the phase in the program, whose origin is also called localhost", () => {
    useAppStore.setState({ appState: "CODING" });
    renderHook(() => useGeneratorTitle(PROGRAM));
    expect(document.title).toBe("Coding...");
    expect(icon.getAttribute("href")).toBe("/favicon/coding.png");
    act(() => useAppStore.setState({ appState: "CODE_READY" }));
    expect(document.title).toBe("Pictoloom");
    expect(icon.getAttribute("href")).toBe("/favicon/main.png");
  });

  it("put a dot on the icon on a development server, leave the title, and drop a late drawing", () => {
    vi.stubGlobal("Image", ManualImage);
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (
      this: HTMLCanvasElement,
    ) {
      const context = {
        drawImage: () => {},
        beginPath: () => {},
        arc: () => {},
        fill: () => fills.push(context.fillStyle),
        stroke: () => {},
        fillStyle: "",
        lineWidth: 0,
        strokeStyle: "",
      };
      return context as unknown as CanvasRenderingContext2D;
    } as never);
    vi.spyOn(HTMLCanvasElement.prototype, "toDataURL").mockImplementation(function (this: HTMLCanvasElement) {
      return `data:image/png;dot-${this.width}`;
    });

    useAppStore.setState({ appState: "CODING" });
    renderHook(() => useGeneratorTitle(DEV_SERVER));
    const coding = ManualImage.made[0];
    expect(coding.src).toBe("/favicon/coding.png");
    expect(coding.crossOrigin).toBe("anonymous");
    act(() => useAppStore.setState({ appState: "CODE_READY" }));
    const ready = ManualImage.made[1];
    ready.onload?.();
    coding.onload?.();
    expect(fills).toEqual(["#22c55e"]);
    // The canvas is at least 64 px square even for a 32 px icon.
    expect(icon.getAttribute("href")).toBe("data:image/png;dot-64");
    expect(document.title).toBe("Start");
  });

  it("fall back to the plain icon when it cannot be drawn", () => {
    vi.stubGlobal("Image", ManualImage);
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    useAppStore.setState({ appState: "CODING" });
    renderHook(() => useGeneratorTitle(DEV_SERVER));
    ManualImage.made[0].onload?.();
    expect(icon.getAttribute("href")).toBe("/favicon/coding.png");
  });
});
