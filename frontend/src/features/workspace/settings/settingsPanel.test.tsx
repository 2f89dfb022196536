import { act, render, renderHook, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import toast from "react-hot-toast";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeBackend } from "./__tests__/fakeBackend";
import { AppTheme, useApplyAppTheme } from "./appTheme";
import { DesignSystemManager } from "./DesignSystemManager";
import { CodeGenerationModel } from "./vocabulary";
import { MODEL_DISPLAY_NAMES, modelDisplayName, SLOW_MODELS, speedBadgeFor } from "./models";
import { SettingsPanel } from "./SettingsPanel";
import { DEFAULT_SETTINGS } from "./settings";
import type { DesignSystem } from "./vocabulary";

vi.mock("react-hot-toast", () => ({ default: { success: vi.fn(), error: vi.fn() } }));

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
    [
      { status: 200, body: { screenshot_preview: true } },
      "AI 会在无头浏览器中渲染生成的页面，视觉检查并修复布局问题。",
    ],
    [{ status: 200, body: { screenshot_preview: false } }, "playwright install chromium"],
  ])("shows the capability the backend reports (%o)", async (answer, text) => {
    fakeBackend({ "GET /api/capabilities": () => answer });
    render(<Panel />);
    expect(screen.getByText("正在检查后端能力…")).toBeInTheDocument();
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it.each([
    ["an error status", { status: 500, body: "boom" }],
    ["no boolean", { status: 200, body: { screenshot_preview: "yes" } }],
  ] as const)("stays pending on %s", async (_, answer) => {
    const { calls } = fakeBackend({ "GET /api/capabilities": () => answer });
    render(<Panel />);
    await waitFor(() => expect(calls).toHaveLength(1));
    await act(() => new Promise((r) => setTimeout(r, 10)));
    expect(screen.getByText("正在检查后端能力…")).toBeInTheDocument();
    expect(screen.queryByText("截图预览不可用")).not.toBeInTheDocument();
  });
});

describe("the design-system manager", () => {
  const A: DesignSystem = { id: "a", name: "Alpha", content: "red" };
  const B: DesignSystem = { id: "b", name: "Beta", content: "blue" };

  function Manager({
    update,
  }: {
    update?: (id: string, name: string, content: string) => Promise<DesignSystem>;
  }) {
    const [list, setList] = useState<DesignSystem[]>([A, B]);
    const [selected, setSelected] = useState<string | null>("a");
    return (
      <>
        <output data-testid="default">{selected ?? "none"}</output>
        <DesignSystemManager
          designSystems={list}
          selectedDesignSystemId={selected}
          setSelectedDesignSystemId={setSelected}
          createDesignSystem={async () => A}
          updateDesignSystem={
            update ??
            (async (id, name, content) => {
              const next = { id, name, content };
              setList((l) => l.map((d) => (d.id === id ? next : d)));
              return next;
            })
          }
          deleteDesignSystem={async (id) => setList((l) => l.filter((d) => d.id !== id))}
        />
      </>
    );
  }

  beforeEach(() => {
    vi.mocked(toast.error).mockClear();
    vi.spyOn(console, "error").mockImplementation(() => {});
  });

  it("refuses a blank name, and stores a padded one trimmed", async () => {
    const user = userEvent.setup();
    const update = vi.fn(async (id: string, name: string, content: string) => ({ id, name, content }));
    render(<Manager update={update} />);
    const name = screen.getByLabelText(/名称/);
    expect(name).toHaveValue("Alpha");
    expect(screen.getByRole("button", { name: "已保存" })).toBeDisabled();

    await user.clear(name);
    await user.type(name, "   ");
    await user.click(screen.getByRole("button", { name: "保存修改" }));
    expect(toast.error).toHaveBeenCalledWith("设计系统名称不能为空。");
    expect(update).not.toHaveBeenCalled();

    await user.clear(name);
    await user.type(name, "  Landing  ");
    await user.click(screen.getByRole("button", { name: "保存修改" }));
    expect(update).toHaveBeenCalledWith("a", "Landing", "red");
  });

  it("keeps the form when a save fails", async () => {
    const user = userEvent.setup();
    render(<Manager update={() => Promise.reject(new Error("HTTP 500"))} />);
    await user.type(screen.getByLabelText(/生成指令/), " and bold");
    await user.click(screen.getByRole("button", { name: "保存修改" }));
    expect(toast.error).toHaveBeenCalledWith("保存设计系统失败。");
    expect(screen.getByLabelText(/生成指令/)).toHaveValue("red and bold");
    expect(screen.getByRole("button", { name: "保存修改" })).toBeEnabled();
  });

  it("clears the default when it is deleted and moves on to the next record", async () => {
    const user = userEvent.setup();
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    render(<Manager />);
    await user.click(screen.getByRole("button", { name: "删除" }));
    expect(confirm).toHaveBeenCalledWith("确定删除「Alpha」？此操作不可撤销。");
    expect(screen.getByTestId("default")).toHaveTextContent("none");
    expect(screen.getByLabelText(/名称/)).toHaveValue("Beta");
    expect(screen.getByRole("button", { name: "设为默认" })).toBeInTheDocument();
  });
});
