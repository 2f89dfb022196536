import "fake-indexeddb/auto";
import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { captureConsole } from "@/test/console";
import {
  flushProtectedWrites,
  initProtectedStorage,
  readProtected,
  resetProtectedStorageForTests,
} from "@/shared/storage/protectedStorage";
import { DEFAULT_SETTINGS } from "./settings";
import { usePersistedState, useSettings } from "./usePersistedState";

/** What a reload sees: storage decrypted anew. */
async function reload() {
  await flushProtectedWrites();
  resetProtectedStorageForTests();
  await initProtectedStorage();
}

beforeEach(async () => {
  localStorage.clear();
  await reload();
});

describe("the settings holder", () => {
  it("stores the defaults when nothing is stored", async () => {
    const { result } = renderHook(() => useSettings());
    expect(result.current[0]).toEqual(DEFAULT_SETTINGS);
    await flushProtectedWrites();
    expect(JSON.parse(localStorage.getItem("setting")!)).toEqual(DEFAULT_SETTINGS);
  });

  it("takes a stored object whole: missing fields stay missing, unknown ones stay", async () => {
    localStorage.setItem("setting", JSON.stringify({ generatedCodeConfig: "vue_tailwind", extra: 7 }));
    await reload();
    const { result } = renderHook(() => useSettings());
    expect(result.current[0]).toEqual({ generatedCodeConfig: "vue_tailwind", extra: 7 });
    await flushProtectedWrites();
    expect(JSON.parse(localStorage.getItem("setting")!)).toEqual({
      generatedCodeConfig: "vue_tailwind",
      extra: 7,
    });
  });

  it.each(["{broken", "[1,2]", "null", "42"])(
    "falls back to the defaults for the stored text %s",
    async (text) => {
      const warnings = captureConsole("warn");
      localStorage.setItem("setting", text);
      await reload();
      const { result } = renderHook(() => useSettings());
      expect(result.current[0]).toEqual(DEFAULT_SETTINGS);
      // Text that parses but is no settings object is dropped as quietly.
      expect(warnings.messages()).toEqual(
        text === "{broken" ? ['Stored "setting" is not JSON; using the defaults'] : [],
      );
    },
  );

  it("keeps the five API keys out of storage in the clear and reads them back after a reload", async () => {
    const keys = {
      openAiApiKey: "sk-open-123",
      anthropicApiKey: "sk-ant-456",
      geminiApiKey: "gem-789",
      replicateApiKey: "r8-000",
      screenshotOneApiKey: "shot-111",
    };
    const { result, unmount } = renderHook(() => useSettings());
    act(() => result.current[1]((old) => ({ ...old, ...keys, openAiBaseURL: "https://proxy.example" })));
    unmount();
    await flushProtectedWrites();

    const raw = localStorage.getItem("setting")!;
    for (const secret of Object.values(keys)) expect(raw).not.toContain(secret);
    expect(JSON.parse(raw).openAiBaseURL).toBe("https://proxy.example");

    await reload();
    expect(JSON.parse(readProtected("setting")!)).toMatchObject(keys);
    const reopened = renderHook(() => useSettings());
    expect(reopened.result.current[0]).toMatchObject({ ...keys, openAiBaseURL: "https://proxy.example" });
  });

  it("reads only when created: another holder's later change is not seen", () => {
    const a = renderHook(() => usePersistedState("app-theme", "system"));
    const b = renderHook(() => usePersistedState("app-theme", "system"));
    act(() => a.result.current[1]("dark"));
    expect(localStorage.getItem("app-theme")).toBe('"dark"');
    expect(b.result.current[0]).toBe("system");
    expect(renderHook(() => usePersistedState("app-theme", "system")).result.current[0]).toBe("dark");
  });
});
