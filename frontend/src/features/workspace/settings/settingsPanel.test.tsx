import { act, render, renderHook, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { json, stubFetch, text } from "@/test/fetchStub";
import { AppTheme, useApplyAppTheme } from "./appTheme";
import { CodeGenerationModel } from "./vocabulary";
import { MODEL_DISPLAY_NAMES, modelDisplayName, SLOW_MODELS, speedBadgeFor } from "./models";
import { SettingsPanel } from "./SettingsPanel";
import { DEFAULT_SETTINGS } from "./settings";

vi.mock("react-hot-toast", () => import("@/test/toastMock"));

describe("the model vocabulary", () => {
  it("names all 39 models and marks three as slow", () => {
    const ids = Object.values(CodeGenerationModel);
    expect(ids).toHaveLength(39);
    expect(Object.keys(MODEL_DISPLAY_NAMES)).toEqual(ids);
    expect(modelDisplayName("some-new-model")).toBe("some-new-model");
    expect(SLOW_MODELS.size).toBe(3);
  });

  it.each([
    ["gemini-3-flash-preview (minimal thinking)", { generationType: "create" }, "Fast"],
    ["gpt-5.5 (high thinking)", { generationType: "update", inputMode: "video" }, "Max"],
    ["gpt-5.5 (high thinking)", { generationType: "update", inputMode: "image" }, null],
    ["claude-sonnet-4-6", { generationType: "create" }, null],
    ["", { generationType: "create" }, null],
  ])("%s in %o has the badge %s", (id, context, text) => {
    expect(speedBadgeFor(id, context)?.text ?? null).toBe(text);
  });
});

describe("the app theme", () => {
  let listeners: Array<() => void>;
  let prefersDark: boolean;

  beforeEach(() => {
    listeners = [];
    prefersDark = false;
    vi.stubGlobal("matchMedia", () => ({
      get matches() {
        return prefersDark;
      },
      addEventListener: (_: string, l: () => void) => listeners.push(l),
      removeEventListener: (_: string, l: () => void) => (listeners = listeners.filter((x) => x !== l)),
    }));
  });
  afterEach(() => {
    document.documentElement.classList.remove("dark");
    document.body.classList.remove("dark");
  });

  const isDark = () => [document.documentElement, document.body].map((e) => e.classList.contains("dark"));

  it("follows the system while it is 'system', and stops listening once chosen", () => {
    const { rerender, unmount } = renderHook(({ theme }) => useApplyAppTheme(theme), {
      initialProps: { theme: AppTheme.SYSTEM },
    });
    expect(isDark()).toEqual([false, false]);
    prefersDark = true;
    act(() => listeners.forEach((l) => l()));
    expect(isDark()).toEqual([true, true]);

    rerender({ theme: AppTheme.LIGHT });
    expect(isDark()).toEqual([false, false]);
    expect(listeners).toHaveLength(0);

    rerender({ theme: AppTheme.DARK });
    unmount();
    // The class stays for the pages shown after the generator.
    expect(isDark()).toEqual([true, true]);
  });
});

describe("the settings panel", () => {
  function Panel() {
    const [settings, setSettings] = useState<Record<string, unknown>>({ ...DEFAULT_SETTINGS });
    return (
      <SettingsPanel
        settings={settings}
        setSettings={setSettings}
        appTheme={AppTheme.SYSTEM}
        setAppTheme={() => {}}
      />
    );
  }

  it.each([
    [{ screenshot_preview: true }, "AI 会在无头浏览器中渲染生成的页面，视觉检查并修复布局问题。"],
    [{ screenshot_preview: false }, "playwright install chromium"],
  ])("shows the capability the backend reports (%o)", async (answer, text) => {
    stubFetch({ "GET /api/capabilities": answer });
    render(<Panel />);
    expect(screen.getByText("正在检查后端能力…")).toBeInTheDocument();
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it.each([
    ["an error status", text("boom", 500)],
    ["no boolean", json({ screenshot_preview: "yes" })],
  ] as const)("stays pending on %s", async (_, answer) => {
    const { seen: calls } = stubFetch({ "GET /api/capabilities": () => answer });
    render(<Panel />);
    await waitFor(() => expect(calls).toHaveLength(1));
    await act(() => new Promise((r) => setTimeout(r, 10)));
    expect(screen.getByText("正在检查后端能力…")).toBeInTheDocument();
    expect(screen.queryByText("截图预览不可用")).not.toBeInTheDocument();
  });
});
