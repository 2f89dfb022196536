import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { captureConsole } from "@/test/console";
import {
  flushProtectedWrites,
  initProtectedStorage,
  resetProtectedStorageForTests,
} from "@/shared/storage/protectedStorage";
import { buildGenerationRequest } from "../session/request";
import { json, stubFetch } from "@/test/fetchStub";
import { SettingsPage } from "./SettingsPage";
import { DEFAULT_SETTINGS, type StoredSettings } from "./settings";
import { useSettings } from "./usePersistedState";
import { routerFuture } from "@/shared/lib/routerFuture";

const KEYS = {
  "openai-api-key": "sk-open-1111",
  "anthropic-api-key": "sk-ant-2222",
  "gemini-api-key": "gm-3333",
  "replicate-api-key": "r8-4444",
  "screenshot-one-api-key": "so-5555",
} as const;

/** A reload: pending writes land, the in-memory secrets are forgotten and decrypted again. */
async function reload() {
  await flushProtectedWrites();
  resetProtectedStorageForTests();
  await initProtectedStorage();
}

function openSettingsPage() {
  return render(
    <MemoryRouter future={routerFuture}>
      <SettingsPage />
    </MemoryRouter>,
  );
}

/** Enters a whole value at once, as a paste does: one change, one seal. */
async function paste(user: ReturnType<typeof userEvent.setup>, id: string, text: string) {
  await user.click(document.getElementById(id)!);
  await user.paste(text);
}

function requestFrom(settings: StoredSettings) {
  return buildGenerationRequest(
    {
      generationType: "create",
      inputMode: "text",
      prompt: { text: "x", images: [], videos: [] },
      variantHistory: [],
    },
    { settings, designSystems: [] },
  );
}

const stored = () => JSON.parse(localStorage.getItem("setting")!) as Record<string, unknown>;

let holder: StoredSettings;
function SettingsProbe() {
  [holder] = useSettings();
  return null;
}

beforeEach(async () => {
  // A write still queued by the previous test must not land in this one's storage.
  await flushProtectedWrites();
  localStorage.clear();
  globalThis.indexedDB = new IDBFactory();
  resetProtectedStorageForTests();
  await initProtectedStorage();
  stubFetch({ "GET /api/capabilities": () => json({ screenshot_preview: true }) });
});
afterEach(() => vi.restoreAllMocks());

describe("the stored settings", () => {
  it("are written as the defaults on a first opening, the theme as quoted text", async () => {
    openSettingsPage();
    await act(flushProtectedWrites);
    expect(stored()).toEqual(DEFAULT_SETTINGS);
    expect(localStorage.getItem("app-theme")).toBe('"system"');
  });

  it("take a stored object whole: missing fields stay missing and are not repaired here", async () => {
    localStorage.setItem("setting", JSON.stringify({ openAiBaseURL: "https://old.test", extra: 7 }));
    await reload();
    openSettingsPage();
    await act(flushProtectedWrites);

    expect(screen.getByRole("combobox", { name: "生成方案数" })).toHaveTextContent("2 个方案");
    expect(screen.getByRole("switch")).toHaveAttribute("aria-checked", "false");
    await reload();
    render(<SettingsProbe />);
    expect(holder).toEqual({ openAiBaseURL: "https://old.test", extra: 7 });
  });

  it("keep the API keys out of clear text and give them back after a reload", async () => {
    const user = userEvent.setup();
    const page = openSettingsPage();
    for (const [id, key] of Object.entries(KEYS)) await paste(user, id, key);
    await paste(user, "openai-base-url", "https://proxy.test/v1");
    await act(flushProtectedWrites);

    const raw = localStorage.getItem("setting")!;
    for (const key of Object.values(KEYS)) expect(raw).not.toContain(key);
    expect(stored().openAiBaseURL).toBe("https://proxy.test/v1");

    page.unmount();
    await reload();
    const reopened = openSettingsPage();
    for (const [id, key] of Object.entries(KEYS)) expect(document.getElementById(id)).toHaveValue(key);

    // Opening writes the value back at once: that write must carry the keys, not erase them.
    reopened.unmount();
    await reload();
    render(<SettingsProbe />);
    expect(holder).toMatchObject({
      openAiApiKey: KEYS["openai-api-key"],
      screenshotOneApiKey: KEYS["screenshot-one-api-key"],
    });
  });

  it("store an emptied key as the empty text, and the last of quick writes wins", async () => {
    const user = userEvent.setup();
    const page = openSettingsPage();
    const field = document.getElementById("gemini-api-key")!;
    await user.type(field, "abc");
    await user.clear(field);
    await user.type(field, "xyz");
    const openAi = document.getElementById("openai-api-key")!;
    await user.type(openAi, "k");
    await user.clear(openAi);
    await act(flushProtectedWrites);
    page.unmount();

    await reload();
    render(<SettingsProbe />);
    expect(holder).toMatchObject({ geminiApiKey: "xyz", openAiApiKey: "" });
  });

  it("read a lost protection key as empty fields and never send the ciphertext", async () => {
    const user = userEvent.setup();
    const page = openSettingsPage();
    await paste(user, "openai-api-key", KEYS["openai-api-key"]);
    await paste(user, "openai-base-url", "https://proxy.test/v1");
    await act(flushProtectedWrites);
    page.unmount();
    expect(localStorage.getItem("setting")).toContain("enc:v1:");

    globalThis.indexedDB = new IDBFactory();
    await reload();
    openSettingsPage();
    expect(document.getElementById("openai-api-key")).toHaveValue("");
    expect(document.getElementById("openai-base-url")).toHaveValue("https://proxy.test/v1");

    render(<SettingsProbe />);
    const request = requestFrom(holder);
    expect(JSON.stringify(request)).not.toContain("enc:v1:");
    expect(request.openAiApiKey).toBeUndefined();
  });

  it("read a key stored without the seal as absent: not shown, not sent", async () => {
    localStorage.setItem(
      "setting",
      JSON.stringify({ openAiApiKey: "garbage-open", geminiApiKey: "enc:v9:garbage-gem", numVariants: 1 }),
    );
    await reload();
    openSettingsPage();
    expect(document.getElementById("openai-api-key")).toHaveValue("");
    expect(document.getElementById("gemini-api-key")).toHaveValue("");
    render(<SettingsProbe />);
    expect(JSON.stringify(requestFrom(holder))).not.toContain("garbage");
    await act(flushProtectedWrites);
    expect(localStorage.getItem("setting")).not.toContain("garbage");
  });

  it("survive a key store that cannot be opened for one start: empty then, all there after", async () => {
    const user = userEvent.setup();
    const page = openSettingsPage();
    await paste(user, "openai-api-key", KEYS["openai-api-key"]);
    await paste(user, "gemini-api-key", KEYS["gemini-api-key"]);
    await act(flushProtectedWrites);
    page.unmount();

    const warnings = captureConsole("warn");
    vi.spyOn(indexedDB, "open").mockImplementationOnce(() => {
      throw new DOMException("busy", "UnknownError");
    });
    await reload();
    expect(warnings.messages()).toEqual([
      "The key store is unavailable; secrets are absent for this run and kept as stored",
    ]);
    const blind = openSettingsPage();
    expect(document.getElementById("openai-api-key")).toHaveValue("");
    render(<SettingsProbe />);
    expect(requestFrom(holder).openAiApiKey).toBeUndefined();
    // The page writes its copy back as it opens, and a change is stored: neither may erase the keys.
    await user.click(screen.getByRole("switch"));
    await act(flushProtectedWrites);
    blind.unmount();

    await reload();
    openSettingsPage();
    expect(document.getElementById("openai-api-key")).toHaveValue(KEYS["openai-api-key"]);
    expect(document.getElementById("gemini-api-key")).toHaveValue(KEYS["gemini-api-key"]);
    expect(screen.getByRole("switch")).toHaveAttribute("aria-checked", "false");
  });
});
