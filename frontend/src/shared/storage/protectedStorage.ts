/**
 * Local-storage values that hold secrets: the API keys inside "setting" and the platform token
 * "plo_token".
 *
 * They are stored as AES-GCM ciphertext ("enc:v1:" + base64 of IV and ciphertext) under a
 * non-extractable key kept in IndexedDB, so neither the storage file nor a script that reads
 * localStorage sees them in the clear. Everything is decrypted once, before the interface mounts, so
 * reads stay synchronous. Writes update what reads return at once and reach localStorage through one
 * queue, so the last write wins. A value that cannot be decrypted (the key store was cleared) reads as
 * absent and so is never sent anywhere.
 *
 * Tests: `import "fake-indexeddb/auto"` (or mock this module), then `await initProtectedStorage()`;
 * `resetProtectedStorageForTests()` forgets the in-memory state, as a reload would.
 */
import { isPlainObject } from "@/shared/lib/guards";

const CIPHER_PREFIX = "enc:v1:";
const DB_NAME = "orvane-keys";
const DB_STORE = "keys";
const KEY_ID = "local-storage-v1";
const IV_BYTES = 12;

interface ProtectedSpec {
  /** The secret fields of a JSON object; without them the whole value is the secret. */
  readonly fields?: readonly string[];
}

const SPECS: Readonly<Record<string, ProtectedSpec>> = {
  setting: {
    fields: ["openAiApiKey", "anthropicApiKey", "geminiApiKey", "replicateApiKey", "screenshotOneApiKey"],
  },
  plo_token: {},
};

let cryptoKey: CryptoKey | null = null;
let initialised = false;
const plain = new Map<string, string | null>();
const failed = new Set<string>();
let queue: Promise<void> = Promise.resolve();

function specOf(key: string): ProtectedSpec {
  const spec = SPECS[key];
  if (!spec) throw new Error(`"${key}" is not a protected storage key`);
  return spec;
}

function requestToPromise<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function loadOrCreateKey(): Promise<CryptoKey | null> {
  if (typeof indexedDB === "undefined" || !globalThis.crypto?.subtle) return null;
  const open = indexedDB.open(DB_NAME, 1);
  open.onupgradeneeded = () => open.result.createObjectStore(DB_STORE);
  const db = await requestToPromise(open);
  try {
    const existing = await requestToPromise<unknown>(
      db.transaction(DB_STORE, "readonly").objectStore(DB_STORE).get(KEY_ID),
    );
    if (existing instanceof CryptoKey) return existing;
    const created = await crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, false, [
      "encrypt",
      "decrypt",
    ]);
    await requestToPromise(db.transaction(DB_STORE, "readwrite").objectStore(DB_STORE).put(created, KEY_ID));
    return created;
  } finally {
    db.close();
  }
}

function toBase64(bytes: Uint8Array): string {
  let text = "";
  for (const byte of bytes) text += String.fromCharCode(byte);
  return btoa(text);
}

function fromBase64(text: string): Uint8Array {
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

async function encrypt(text: string): Promise<string | null> {
  if (!cryptoKey) return null;
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const sealed = await crypto.subtle.encrypt(
    { name: "AES-GCM", iv },
    cryptoKey,
    new TextEncoder().encode(text),
  );
  const out = new Uint8Array(IV_BYTES + sealed.byteLength);
  out.set(iv);
  out.set(new Uint8Array(sealed), IV_BYTES);
  return CIPHER_PREFIX + toBase64(out);
}

/** The plain text of a stored value; values written before protection existed are taken as they are. */
async function decrypt(stored: string): Promise<string | null> {
  if (!stored.startsWith(CIPHER_PREFIX)) return stored;
  if (!cryptoKey) return null;
  try {
    const bytes = fromBase64(stored.slice(CIPHER_PREFIX.length));
    const opened = await crypto.subtle.decrypt(
      { name: "AES-GCM", iv: bytes.slice(0, IV_BYTES) },
      cryptoKey,
      bytes.slice(IV_BYTES),
    );
    return new TextDecoder().decode(opened);
  } catch {
    return null;
  }
}

function asObject(text: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(text);
    return isPlainObject(value) ? value : null;
  } catch {
    return null;
  }
}

async function reveal(key: string, stored: string): Promise<string | null> {
  const { fields } = specOf(key);
  if (!fields) {
    const text = await decrypt(stored);
    if (text === null) failed.add(key);
    return text;
  }
  const object = asObject(stored);
  if (!object) return stored;
  for (const field of fields) {
    const value = object[field];
    if (typeof value !== "string") continue;
    const text = await decrypt(value);
    if (text === null) {
      failed.add(key);
      delete object[field];
    } else {
      object[field] = text;
    }
  }
  return JSON.stringify(object);
}

/** What goes into localStorage for a plain value; null means nothing may be stored. */
async function seal(key: string, text: string): Promise<string | null> {
  const { fields } = specOf(key);
  if (!fields) return encrypt(text);
  const object = asObject(text);
  if (!object) return text;
  for (const field of fields) {
    const value = object[field];
    if (typeof value !== "string") continue;
    const sealed = await encrypt(value);
    // Without a key store a secret is kept for this run only, never written in the clear.
    if (sealed === null) delete object[field];
    else object[field] = sealed;
  }
  return JSON.stringify(object);
}

/** Loads the key and decrypts every protected value. Call once before the interface mounts. */
export async function initProtectedStorage(): Promise<void> {
  try {
    cryptoKey = await loadOrCreateKey();
  } catch (error) {
    console.warn("Protected storage is unavailable; secrets are kept for this run only", error);
    cryptoKey = null;
  }
  for (const key of Object.keys(SPECS)) {
    const stored = localStorage.getItem(key);
    plain.set(key, stored === null ? null : await reveal(key, stored));
  }
  initialised = true;
}

/** The plain value of a protected key; null when absent or undecryptable. */
export function readProtected(key: string): string | null {
  specOf(key);
  if (!initialised) throw new Error("initProtectedStorage() must finish before protected values are read");
  return plain.get(key) ?? null;
}

/** Whether the stored value (or one of its secret fields) could not be decrypted at start. */
export function protectedReadFailed(key: string): boolean {
  specOf(key);
  return failed.has(key);
}

/** Replaces a protected value (null removes it). Reads see it at once; storage follows in order. */
export function writeProtected(key: string, text: string | null): Promise<void> {
  specOf(key);
  plain.set(key, text);
  failed.delete(key);
  queue = queue
    .then(async () => {
      const stored = text === null ? null : await seal(key, text);
      if (stored === null) localStorage.removeItem(key);
      else localStorage.setItem(key, stored);
    })
    .catch((error: unknown) => console.error(`Could not store "${key}"`, error));
  return queue;
}

/** Resolves once every write made so far has reached localStorage. */
export function flushProtectedWrites(): Promise<void> {
  return queue;
}

export function resetProtectedStorageForTests(): void {
  cryptoKey = null;
  initialised = false;
  plain.clear();
  failed.clear();
  queue = Promise.resolve();
}
