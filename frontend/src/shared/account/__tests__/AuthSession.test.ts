import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { flushProtectedWrites } from "@/shared/storage/protectedStorage";
import { clearSession, getPhone, getToken, isLoggedIn, saveSession } from "../AuthSession";
import { getUserStatus } from "../platformApi";
import { freshProtectedStorage, reloadProtectedStorage } from "./platformFixture";
import { captureConsole } from "@/test/console";
import { stubFetch } from "@/test/fetchStub";

const TOKEN = "tok-9f8e7d6c5b4a39281706";

beforeEach(freshProtectedStorage);
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("AuthSession", () => {
  it("stores the token neither in clear nor in base64", async () => {
    await saveSession(TOKEN, "13812345678");
    const raw = localStorage.getItem("plo_token")!;
    expect(raw).toBeTruthy();
    expect(raw).not.toContain(TOKEN);
    expect(raw).not.toContain(btoa(TOKEN).slice(0, 12));
    expect(atob(raw.replace(/^[^:]*:[^:]*:/, ""))).not.toContain(TOKEN);
    expect(localStorage.getItem("plo_phone")).toBe("13812345678");
  });

  it("gives the session back after a reload", async () => {
    expect(isLoggedIn()).toBe(false);
    await saveSession(TOKEN, "+86 138");
    await reloadProtectedStorage();
    expect(getToken()).toBe(TOKEN);
    expect(getPhone()).toBe("+86 138");
    expect(isLoggedIn()).toBe(true);
  });

  it("does not count a stored phone without a token as logged in", () => {
    localStorage.setItem("plo_phone", "13812345678");
    expect(isLoggedIn()).toBe(false);
  });

  it("logs out by removing both keys, without any request", async () => {
    const platform = stubFetch({});
    await saveSession(TOKEN, "13812345678");
    void clearSession();
    expect(isLoggedIn()).toBe(false);
    expect(localStorage.getItem("plo_phone")).toBeNull();
    await flushProtectedWrites();
    expect(localStorage.getItem("plo_token")).toBeNull();
    await reloadProtectedStorage();
    expect(getToken()).toBeNull();
    expect(platform.fetchMock).not.toHaveBeenCalled();
  });

  it("reads a token that no longer decrypts as logged out and removes both keys", async () => {
    await saveSession(TOKEN, "13812345678");
    globalThis.indexedDB = new IDBFactory(); // the key store is gone
    await reloadProtectedStorage();
    expect(isLoggedIn()).toBe(false);
    expect(localStorage.getItem("plo_phone")).toBeNull();
    await flushProtectedWrites();
    expect(localStorage.getItem("plo_token")).toBeNull();
    // A later login works as usual.
    await saveSession("tok-new", "13900000000");
    expect(getToken()).toBe("tok-new");
    expect(getPhone()).toBe("13900000000");
  });

  it("keeps the session through a key store that cannot be opened for the moment", async () => {
    await saveSession(TOKEN, "13812345678");
    const sealed = localStorage.getItem("plo_token");
    const warnings = captureConsole("warn");
    vi.spyOn(indexedDB, "open").mockImplementationOnce(() => {
      throw new DOMException("busy", "UnknownError");
    });
    await reloadProtectedStorage();
    expect(warnings.messages()).toEqual([
      "The key store is unavailable; secrets are absent for this run and kept as stored",
    ]);
    // Logged out for this run, with nothing removed.
    expect(isLoggedIn()).toBe(false);
    expect(getPhone()).toBe("13812345678");
    await flushProtectedWrites();
    expect(localStorage.getItem("plo_token")).toBe(sealed);

    // A login of this run lives in memory only, phone and token together: the stored pair stays
    // whole, never the older token under the newer phone.
    await saveSession("tok-this-run", "13900000000");
    expect([getToken(), getPhone()]).toEqual(["tok-this-run", "13900000000"]);
    expect([localStorage.getItem("plo_token"), localStorage.getItem("plo_phone")]).toEqual([
      sealed,
      "13812345678",
    ]);

    await reloadProtectedStorage();
    expect(getToken()).toBe(TOKEN);
    expect(getPhone()).toBe("13812345678");
  });

  it.each(["garbage", "Bearer tok", "enc:v2:abc"])(
    "reads the stored token %j, which has no seal, as absent and never sends it",
    async (stored) => {
      localStorage.setItem("plo_token", stored);
      localStorage.setItem("plo_phone", "13812345678");
      await reloadProtectedStorage();
      const platform = stubFetch({ "GET /api/user/status": { balance: 1 } });
      expect(isLoggedIn()).toBe(false);
      await getUserStatus();
      expect(platform.seen[0].headers).not.toHaveProperty("Authorization");
      await flushProtectedWrites();
      expect(localStorage.getItem("plo_token")).toBeNull();
    },
  );
});
