import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { beforeEach, describe, expect, it } from "vitest";
import {
  flushProtectedWrites,
  initProtectedStorage,
  protectedReadFailed,
  readProtected,
  resetProtectedStorageForTests,
  writeProtected,
} from "./protectedStorage";

const KEY = "sk-test-1234567890abcdef";

async function reload() {
  await flushProtectedWrites();
  resetProtectedStorageForTests();
  await initProtectedStorage();
}

function setting(fields: Record<string, unknown>) {
  return JSON.stringify({ openAiApiKey: null, numVariants: 2, ...fields });
}

beforeEach(async () => {
  globalThis.indexedDB = new IDBFactory();
  localStorage.clear();
  resetProtectedStorageForTests();
  await initProtectedStorage();
});

describe("protected storage", () => {
  it("keeps secrets out of localStorage and gives them back after a reload", async () => {
    await writeProtected("setting", setting({ openAiApiKey: KEY, openAiBaseURL: "https://example.test/v1" }));
    await writeProtected("plo_token", "tok-abcdef123456");
    const rawSetting = localStorage.getItem("setting")!;
    const rawToken = localStorage.getItem("plo_token")!;
    for (const raw of [rawSetting, rawToken]) {
      expect(raw).not.toContain(KEY);
      expect(raw).not.toContain(btoa(KEY).slice(0, 16));
      expect(raw).not.toContain("tok-abcdef123456");
    }
    // Only the secret fields are sealed; the rest stays readable.
    expect(JSON.parse(rawSetting)).toMatchObject({
      numVariants: 2,
      openAiBaseURL: "https://example.test/v1",
    });

    await reload();
    expect(JSON.parse(readProtected("setting")!)).toMatchObject({ openAiApiKey: KEY, numVariants: 2 });
    expect(readProtected("plo_token")).toBe("tok-abcdef123456");
    expect(protectedReadFailed("setting")).toBe(false);
  });

  it("reads undecryptable values as absent once the key store is gone", async () => {
    await writeProtected("setting", setting({ openAiApiKey: KEY, geminiApiKey: "g-key" }));
    await writeProtected("plo_token", "tok-1");
    globalThis.indexedDB = new IDBFactory();
    await reload();
    const value = JSON.parse(readProtected("setting")!);
    expect(value).not.toHaveProperty("openAiApiKey");
    expect(value).not.toHaveProperty("geminiApiKey");
    expect(value.numVariants).toBe(2);
    expect(readProtected("plo_token")).toBeNull();
    expect(protectedReadFailed("setting")).toBe(true);
    expect(protectedReadFailed("plo_token")).toBe(true);
  });

  it("lets the last of several unawaited writes win", async () => {
    void writeProtected("setting", setting({ openAiApiKey: "first" }));
    void writeProtected("setting", setting({ openAiApiKey: "second" }));
    void writeProtected("plo_token", "t1");
    void writeProtected("plo_token", null);
    expect(JSON.parse(readProtected("setting")!).openAiApiKey).toBe("second");
    await reload();
    expect(JSON.parse(readProtected("setting")!).openAiApiKey).toBe("second");
    expect(readProtected("plo_token")).toBeNull();
    expect(localStorage.getItem("plo_token")).toBeNull();
  });

  it("takes values stored before protection existed, and seals them at the next write", async () => {
    localStorage.setItem("setting", setting({ openAiApiKey: KEY }));
    await reload();
    expect(JSON.parse(readProtected("setting")!).openAiApiKey).toBe(KEY);
    await writeProtected("setting", readProtected("setting"));
    expect(localStorage.getItem("setting")).not.toContain(KEY);
  });

  it("refuses keys it does not protect and reads before start-up", () => {
    expect(() => readProtected("app-theme")).toThrow();
    resetProtectedStorageForTests();
    expect(() => readProtected("setting")).toThrow(/initProtectedStorage/);
  });
});
