import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { flushProtectedWrites } from "@/shared/storage/protectedStorage";
import { clearSession, getPhone, getToken, isLoggedIn, saveSession } from "../AuthSession";
import { getUserStatus } from "../platformApi";
import { freshProtectedStorage, reloadProtectedStorage } from "./platformFixture";
import { captureConsole } from "@/test/console";
import { stubFetch } from "@/test/fetchStub";
import { WAIT } from "@/test/timeScale";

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

  describe("follows a login or logout stored by another page of the origin", () => {
    /** What the browser does in this page when another page changed the storage. */
    function otherPageStored(key: string | null, newValue: string | null) {
      if (key === null) localStorage.clear();
      else if (newValue === null) localStorage.removeItem(key);
      else localStorage.setItem(key, newValue);
      window.dispatchEvent(new StorageEvent("storage", { key, newValue, storageArea: localStorage }));
    }

    it("takes in another page's login, then its logout, and sends only the current token", async () => {
      await saveSession("tok-other-page", "13900000002");
      const sealed = localStorage.getItem("plo_token")!;
      await clearSession();

      otherPageStored("plo_phone", "13900000002");
      otherPageStored("plo_token", sealed);
      await vi.waitFor(() => expect(getToken()).toBe("tok-other-page"), WAIT);
      expect(getPhone()).toBe("13900000002");
      const platform = stubFetch({ "GET /api/user/status": { balance: 1 } });
      await getUserStatus();
      expect(platform.seen[0].headers).toHaveProperty("Authorization", "Bearer tok-other-page");

      otherPageStored("plo_phone", null);
      otherPageStored("plo_token", null);
      await vi.waitFor(() => expect(isLoggedIn()).toBe(false), WAIT);
      expect(getPhone()).toBeNull();
      await getUserStatus();
      expect(platform.seen[1].headers).not.toHaveProperty("Authorization");
    });

    it("forgets the session when the other page clears the whole storage", async () => {
      await saveSession(TOKEN, "13812345678");
      otherPageStored(null, null);
      await vi.waitFor(() => expect(isLoggedIn()).toBe(false), WAIT);
      expect(getPhone()).toBeNull();
    });

    /** Holds the next decryption until `release()`; `finished` turns true once it has run. */
    function slowNextDecryption() {
      const decrypt = crypto.subtle.decrypt.bind(crypto.subtle);
      let release = () => {};
      const held = new Promise<void>((resolve) => (release = resolve));
      const slow = { started: false, finished: false, release: () => release() };
      vi.spyOn(crypto.subtle, "decrypt").mockImplementationOnce(async (...args) => {
        slow.started = true;
        await held;
        try {
          return await decrypt(...args);
        } finally {
          slow.finished = true;
        }
      });
      return slow;
    }

    /** A stored form that has the seal but opens under no key. */
    function unreadableSeal() {
      return "enc:v1:" + btoa(String.fromCharCode(...crypto.getRandomValues(new Uint8Array(40))));
    }

    it.each([
      { name: "a login, then a logout", later: null, expected: null },
      { name: "an unreadable token, then a login", later: "tok-later", expected: "tok-later" },
    ])("lets the later event win when $name arrives while the first still decrypts", async (c) => {
      await saveSession("tok-first", "13900000004");
      const first = c.later === null ? localStorage.getItem("plo_token")! : unreadableSeal();
      let later: string | null = null;
      if (c.later !== null) {
        await saveSession(c.later, "13900000005");
        later = localStorage.getItem("plo_token");
      }
      await clearSession();
      await flushProtectedWrites();

      const slow = slowNextDecryption();
      otherPageStored("plo_token", first);
      await vi.waitFor(() => expect(slow.started).toBe(true), WAIT);
      otherPageStored("plo_token", later);
      await vi.waitFor(() => expect(getToken()).toBe(c.expected), WAIT);

      slow.release();
      await vi.waitFor(() => expect(slow.finished).toBe(true), WAIT);
      // The first event's adoption runs on in microtasks only: one task later it has ended.
      await new Promise((resolve) => setTimeout(resolve, 0));
      expect(getToken()).toBe(c.expected);
      await flushProtectedWrites();
      expect(localStorage.getItem("plo_token")).toBe(later);
    });

    it("keeps this page's own later login over another page's older write", async () => {
      await saveSession("tok-older", "13900000003");
      const older = localStorage.getItem("plo_token")!;
      window.dispatchEvent(
        new StorageEvent("storage", { key: "plo_token", newValue: older, storageArea: localStorage }),
      );
      await saveSession(TOKEN, "13812345678");
      await flushProtectedWrites();
      await new Promise((resolve) => setTimeout(resolve, 20));
      expect(getToken()).toBe(TOKEN);
    });
  });
});
