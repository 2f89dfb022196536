import "fake-indexeddb/auto";
import { act, render, renderHook, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  flushProtectedWrites,
  initProtectedStorage,
  readProtected,
  resetProtectedStorageForTests,
} from "@/shared/storage/protectedStorage";
import { json, stubFetch, text } from "@/test/fetchStub";
import { AppTheme, useAppTheme, useApplyAppTheme } from "./appTheme";
import { CodeGenerationModel } from "./vocabulary";
import { MODEL_DISPLAY_NAMES, modelDisplayName, SLOW_MODELS, speedBadgeFor } from "./models";
import { SettingsPanel } from "./SettingsPanel";
import { DEFAULT_SETTINGS, SECRET_SETTING_FIELDS } from "./settings";
import { useSettings } from "./usePersistedState";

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

describe("what each control of the panel stores", () => {
  beforeEach(async () => {
    await flushProtectedWrites();
    resetProtectedStorageForTests();
    await initProtectedStorage({ wrappingKey: null });
    stubFetch({ "GET /api/capabilities": { screenshot_preview: true } });
  });

  /** The settings page's own pair of holders around the panel. */
  function HeldPanel() {
    const [settings, setSettings] = useSettings();
    const [appTheme, setAppTheme] = useAppTheme();
    return (
      <SettingsPanel
        settings={settings}
        setSettings={setSettings}
        appTheme={appTheme}
        setAppTheme={setAppTheme}
      />
    );
  }

  type User = ReturnType<typeof userEvent.setup>;
  const choose = async (user: User, select: string, option: string) => {
    await user.click(screen.getByRole("combobox", { name: select }));
    await user.click(await screen.findByRole("option", { name: option }));
  };
  const fill = async (user: User, id: string, value: string) => {
    await user.click(document.getElementById(id)!);
    await user.paste(value);
  };

  it.each<[string, (user: User) => Promise<void>, string, unknown]>([
    ["the variant count, as a number", (u) => choose(u, "生成方案数", "4 个方案"), "numVariants", 4],
    ["one variant, as a number", (u) => choose(u, "生成方案数", "1 个方案"), "numVariants", 1],
    ["the editor theme", (u) => choose(u, "代码编辑器主题", "Espresso"), "editorTheme", "espresso"],
    [
      "the placeholder switch turned off",
      (u) => u.click(screen.getByRole("switch")),
      "isImageGenerationEnabled",
      false,
    ],
    [
      "the base URL, in the clear",
      (u) => fill(u, "openai-base-url", "https://proxy.test/v1"),
      "openAiBaseURL",
      "https://proxy.test/v1",
    ],
    ["the OpenAI key", (u) => fill(u, "openai-api-key", "sk-o"), "openAiApiKey", "sk-o"],
    ["the Anthropic key", (u) => fill(u, "anthropic-api-key", "sk-a"), "anthropicApiKey", "sk-a"],
    ["the Gemini key", (u) => fill(u, "gemini-api-key", "g-k"), "geminiApiKey", "g-k"],
    ["the Replicate key", (u) => fill(u, "replicate-api-key", "r8-k"), "replicateApiKey", "r8-k"],
    [
      "the ScreenshotOne key",
      (u) => fill(u, "screenshot-one-api-key", "so-k"),
      "screenshotOneApiKey",
      "so-k",
    ],
  ])("%s", async (_, operate, field, value) => {
    const user = userEvent.setup();
    render(<HeldPanel />);
    await operate(user);
    await act(flushProtectedWrites);

    const raw = JSON.parse(localStorage.getItem("setting")!) as Record<string, unknown>;
    const held = JSON.parse(readProtected("setting")!) as Record<string, unknown>;
    expect(held).toEqual({ ...DEFAULT_SETTINGS, [field]: value });
    if ((SECRET_SETTING_FIELDS as readonly string[]).includes(field)) {
      expect(raw[field]).toMatch(/^enc:v1:/);
    } else {
      expect(raw).toEqual(held);
    }
  });

  it("shows the switch on for the default, masks exactly the key inputs, and stores the app theme apart", async () => {
    const user = userEvent.setup();
    render(<HeldPanel />);
    expect(screen.getByRole("switch")).toHaveAttribute("aria-checked", "true");
    const masked = Array.from(document.querySelectorAll("input"))
      .filter((input) => input.type === "password")
      .map((input) => input.id)
      .sort();
    expect(masked).toEqual([
      "anthropic-api-key",
      "gemini-api-key",
      "openai-api-key",
      "replicate-api-key",
      "screenshot-one-api-key",
    ]);
    expect(document.getElementById("openai-base-url")).toHaveAttribute("type", "text");

    await choose(user, "应用主题", "深色");
    await act(flushProtectedWrites);
    expect(localStorage.getItem("app-theme")).toBe('"dark"');
    expect(JSON.parse(localStorage.getItem("setting")!)).toEqual(DEFAULT_SETTINGS);
  });
});
