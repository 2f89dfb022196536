import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { captureConsole } from "@/test/console";
import {
  flushProtectedWrites,
  initProtectedStorage,
  type InitOptions,
  protectedReadFailed,
  readProtected,
  registerProtected,
  resetProtectedStorageForTests,
  writeProtected,
} from "./protectedStorage";

// Keys of this test's own: the real owners register theirs where they are declared.
const OBJECT = "test-object";
const WHOLE = "test-token";
registerProtected(OBJECT, ["secret", "other"]);
registerProtected(WHOLE);

const KEY = "sk-test-1234567890abcdef";
const WRAPPING = btoa(String.fromCharCode(...Array.from({ length: 32 }, (_, i) => i + 1)));
const OTHER_WRAPPING = btoa(String.fromCharCode(...Array.from({ length: 32 }, (_, i) => 200 - i)));
const UNAVAILABLE = "The key store is unavailable; secrets are absent for this run and kept as stored";

async function reload(options: InitOptions = { wrappingKey: null }) {
  await flushProtectedWrites();
  resetProtectedStorageForTests();
  await initProtectedStorage(options);
}

function object(fields: Record<string, unknown>) {
  return JSON.stringify({ secret: null, count: 2, ...fields });
}

const readObject = () => JSON.parse(readProtected(OBJECT)!) as Record<string, unknown>;
const rawObject = () => JSON.parse(localStorage.getItem(OBJECT)!) as Record<string, unknown>;

function keyRecords(): Promise<string[]> {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open("orvane-keys", 1);
    open.onsuccess = () => {
      const request = open.result.transaction("keys", "readonly").objectStore("keys").getAllKeys();
      request.onsuccess = () => {
        open.result.close();
        resolve((request.result as string[]).sort());
      };
      request.onerror = () => reject(request.error);
    };
    open.onerror = () => reject(open.error);
  });
}

beforeEach(async () => {
  globalThis.indexedDB = new IDBFactory();
  localStorage.clear();
  await reload();
});
afterEach(() => {
  vi.restoreAllMocks();
  delete window.__orvaneTakeWrappingKey;
});

describe("protected storage", () => {
  it("keeps secrets out of localStorage and gives them back after a reload", async () => {
    await writeProtected(OBJECT, object({ secret: KEY, url: "https://example.test/v1" }));
    await writeProtected(WHOLE, "tok-abcdef123456");
    const rawSetting = localStorage.getItem(OBJECT)!;
    const rawToken = localStorage.getItem(WHOLE)!;
    for (const raw of [rawSetting, rawToken]) {
      expect(raw).not.toContain(KEY);
      expect(raw).not.toContain(btoa(KEY).slice(0, 16));
      expect(raw).not.toContain("tok-abcdef123456");
    }
    // Only the secret fields are sealed; the rest stays readable.
    expect(rawObject()).toMatchObject({ count: 2, url: "https://example.test/v1" });

    await reload();
    expect(readObject()).toMatchObject({ secret: KEY, count: 2 });
    expect(readProtected(WHOLE)).toBe("tok-abcdef123456");
    expect(protectedReadFailed(OBJECT)).toBe(false);
  });

  it("reads undecryptable values as absent once the key store is gone", async () => {
    await writeProtected(OBJECT, object({ secret: KEY, other: "g-key" }));
    await writeProtected(WHOLE, "tok-1");
    globalThis.indexedDB = new IDBFactory();
    await reload();
    const value = readObject();
    expect(value).not.toHaveProperty("secret");
    expect(value).not.toHaveProperty("other");
    expect(value.count).toBe(2);
    expect(readProtected(WHOLE)).toBeNull();
    expect(protectedReadFailed(OBJECT)).toBe(true);
    expect(protectedReadFailed(WHOLE)).toBe(true);
  });

  it("lets the last of several unawaited writes win", async () => {
    void writeProtected(OBJECT, object({ secret: "first" }));
    void writeProtected(OBJECT, object({ secret: "second" }));
    void writeProtected(WHOLE, "t1");
    void writeProtected(WHOLE, null);
    expect(readObject().secret).toBe("second");
    await reload();
    expect(readObject().secret).toBe("second");
    expect(readProtected(WHOLE)).toBeNull();
    expect(localStorage.getItem(WHOLE)).toBeNull();
  });

  it.each([
    ["a field in clear text", () => localStorage.setItem(OBJECT, object({ secret: "garbage" }))],
    ["a whole value in clear text", () => localStorage.setItem(WHOLE, "garbage")],
    [
      "a field with another prefix",
      () => localStorage.setItem(OBJECT, object({ secret: "enc:v0:Z2FyYmFnZQ==" })),
    ],
  ])("reads %s as absent, and drops it at the next write", async (_, store) => {
    store();
    await reload();
    expect(readProtected(WHOLE)).toBeNull();
    const value = readProtected(OBJECT);
    if (value !== null) expect(JSON.parse(value)).not.toHaveProperty("secret");
    expect(protectedReadFailed(OBJECT) || protectedReadFailed(WHOLE)).toBe(true);

    if (value !== null) await writeProtected(OBJECT, value);
    expect(localStorage.getItem(OBJECT) ?? "").not.toContain("garbage");
  });

  it("refuses keys it does not protect, late registrations and reads before start-up", () => {
    expect(() => readProtected("app-theme")).toThrow(/not a protected/);
    expect(() => registerProtected("late-key")).toThrow(/after the protected storage started/);
    expect(() => registerProtected(OBJECT, ["secret", "other"])).not.toThrow();
    resetProtectedStorageForTests();
    expect(() => readProtected(OBJECT)).toThrow(/initProtectedStorage/);
  });
});

describe("a key store out of reach for the moment", () => {
  async function storeSecrets(options: InitOptions = { wrappingKey: null }) {
    await reload(options);
    await writeProtected(OBJECT, object({ secret: KEY, other: "o-key" }));
    await writeProtected(WHOLE, "tok-kept");
    return { object: localStorage.getItem(OBJECT)!, token: localStorage.getItem(WHOLE)! };
  }

  async function expectAllBack(options: InitOptions = { wrappingKey: null }) {
    await reload(options);
    expect(readObject()).toMatchObject({ secret: KEY, other: "o-key" });
    expect(readProtected(WHOLE)).toBe("tok-kept");
  }

  it.each([
    [
      "IndexedDB cannot be opened",
      () =>
        vi.spyOn(indexedDB, "open").mockImplementationOnce(() => {
          throw new DOMException("busy", "UnknownError");
        }),
    ],
    [
      "the key cannot be read",
      () =>
        vi.spyOn(IDBObjectStore.prototype, "get").mockImplementationOnce(() => {
          throw new DOMException("gone", "InvalidStateError");
        }),
    ],
  ])("destroys nothing when %s, and everything is there at the next start", async (_, breakOnce) => {
    const warnings = captureConsole("warn");
    const before = await storeSecrets();
    breakOnce();
    await reload();
    expect(warnings.messages()).toEqual([UNAVAILABLE]);

    // Absent for this run, but not "failed": nothing may drop them.
    expect(readObject()).not.toHaveProperty("secret");
    expect(readProtected(WHOLE)).toBeNull();
    expect(protectedReadFailed(OBJECT)).toBe(false);
    expect(protectedReadFailed(WHOLE)).toBe(false);

    // A write of this run keeps the stored ciphertexts; what was typed stays in memory only.
    await writeProtected(OBJECT, object({ secret: "typed-now", count: 3 }));
    await writeProtected(WHOLE, "tok-typed-now");
    expect(readObject().secret).toBe("typed-now");
    expect(rawObject()).toMatchObject({
      secret: JSON.parse(before.object).secret,
      other: JSON.parse(before.object).other,
      count: 3,
    });
    expect(localStorage.getItem(WHOLE)).toBe(before.token);

    await expectAllBack();
    expect(readObject().count).toBe(3);
  });

  it("keeps a wrapped key's values while no wrapping key comes, and opens them when it does", async () => {
    const before = await storeSecrets({ wrappingKey: WRAPPING });
    expect(await keyRecords()).toEqual(["local-storage-wrapped-v1"]);

    const warnings = captureConsole("warn");
    await reload({ wrappingKey: null });
    expect(warnings.messages()).toEqual([UNAVAILABLE]);
    expect(readObject()).not.toHaveProperty("secret");
    expect(readProtected(WHOLE)).toBeNull();
    await writeProtected(OBJECT, readProtected(OBJECT));
    expect(rawObject()).toEqual(JSON.parse(before.object));

    await expectAllBack({ wrappingKey: WRAPPING });
  });

  it("drops the values when the wrapping key that came does not open the stored key", async () => {
    await storeSecrets({ wrappingKey: WRAPPING });
    await reload({ wrappingKey: OTHER_WRAPPING });
    expect(readObject()).not.toHaveProperty("secret");
    expect(protectedReadFailed(OBJECT)).toBe(true);
    expect(protectedReadFailed(WHOLE)).toBe(true);
    // The new key works from here on.
    await writeProtected(WHOLE, "tok-new");
    await reload({ wrappingKey: OTHER_WRAPPING });
    expect(readProtected(WHOLE)).toBe("tok-new");
  });
});

describe("the wrapping key", () => {
  it("moves the values of a profile from before it under a wrapped key, without losing one", async () => {
    await writeProtected(OBJECT, object({ secret: KEY, other: "o-key" }));
    await writeProtected(WHOLE, "tok-kept");
    expect(await keyRecords()).toEqual(["local-storage-v1"]);
    const sealedBefore = localStorage.getItem(WHOLE);

    await reload({ wrappingKey: WRAPPING });
    expect(readObject()).toMatchObject({ secret: KEY, other: "o-key", count: 2 });
    expect(readProtected(WHOLE)).toBe("tok-kept");
    expect(await keyRecords()).toEqual(["local-storage-wrapped-v1"]);
    expect(localStorage.getItem(WHOLE)).not.toBe(sealedBefore);

    // The profile alone no longer opens them; with the wrapping key they are all there.
    const warnings = captureConsole("warn");
    await reload({ wrappingKey: null });
    expect(warnings.messages()).toEqual([UNAVAILABLE]);
    expect(readProtected(WHOLE)).toBeNull();
    await reload({ wrappingKey: WRAPPING });
    expect(readObject()).toMatchObject({ secret: KEY, other: "o-key" });
    expect(readProtected(WHOLE)).toBe("tok-kept");
  });

  it("is taken once from the shell's hand-over when none is given", async () => {
    let key: string | null = WRAPPING;
    window.__orvaneTakeWrappingKey = () => {
      const taken = key;
      key = null;
      return taken;
    };
    await flushProtectedWrites();
    resetProtectedStorageForTests();
    await initProtectedStorage();
    await writeProtected(WHOLE, "tok-shell");
    expect(key).toBeNull();
    expect(await keyRecords()).toContain("local-storage-wrapped-v1");
    await reload({ wrappingKey: WRAPPING });
    expect(readProtected(WHOLE)).toBe("tok-shell");
  });
});
