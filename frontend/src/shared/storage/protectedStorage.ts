/**
 * Local-storage values that hold secrets. Their owners register them (`registerProtected`): the
 * settings feature its API-key fields of "setting", the session its token.
 *
 * They are stored as AES-GCM ciphertext ("enc:v1:" + base64 of IV and ciphertext) under a data key
 * kept in IndexedDB. In the desktop program that data key is stored wrapped (AES-KW) by a key that
 * the shell keeps in the desktop's Secret Service and hands once to this page's top frame, so a copy
 * of the profile folder alone opens nothing; elsewhere the data key is stored as a non-extractable
 * key, and the profile alone protects it.
 *
 * Everything is decrypted once, before the interface mounts, so reads stay synchronous. Writes update
 * what reads return at once and reach localStorage through one queue, so the last write wins.
 * - A value that cannot be opened once the key has loaded, or that has no prefix (nothing is ever
 *   stored unsealed), reads as absent and is dropped at the next write.
 * - When the key store cannot be opened or read for the moment, or its key is wrapped and no wrapping
 *   key came, nothing is destroyed: values read as absent for this run, and writes keep the stored
 *   ciphertexts as they are.
 *
 * Tests: `import "fake-indexeddb/auto"`, then `await initProtectedStorage()`;
 * `resetProtectedStorageForTests()` forgets the in-memory state, as a reload would.
 */
import { isPlainObject } from "@/shared/lib/guards";

const CIPHER_PREFIX = "enc:v1:";
const DB_NAME = "orvane-keys";
const DB_STORE = "keys";
/** The data key as a non-extractable CryptoKey: profiles without a wrapping key. */
const PLAIN_KEY_ID = "local-storage-v1";
/** The data key's raw bytes wrapped by the wrapping key. */
const WRAPPED_KEY_ID = "local-storage-wrapped-v1";
const IV_BYTES = 12;
const WRAPPING_KEY_BYTES = 32;

interface ProtectedSpec {
  /** The secret fields of a JSON object; without them the whole value is the secret. */
  readonly fields?: readonly string[];
}

const specs = new Map<string, ProtectedSpec>();

type KeyState =
  { status: "ready"; key: CryptoKey; older: CryptoKey | null } | { status: "unavailable"; reason: unknown };

let state: KeyState = { status: "unavailable", reason: "not started" };
let initialised = false;
const plain = new Map<string, string | null>();
const failed = new Set<string>();
/** While unavailable: the stored ciphertexts that writes must keep (per field, or "" for a whole value). */
const kept = new Map<string, Map<string, string>>();
/**
 * Counts the changes of each key's value, this page's writes and other pages' values taken in alike:
 * a slower reading of another page's value never undoes a change that came after it.
 */
const changes = new Map<string, number>();
let queue: Promise<void> = Promise.resolve();

declare global {
  interface Window {
    __orvaneTakeWrappingKey?: () => string | null;
  }
}

/** Declares a protected key; `fields` names the secret fields of a JSON object value. */
export function registerProtected(key: string, fields?: readonly string[]): void {
  const known = specs.get(key);
  if (known && (known.fields ?? []).join() === (fields ?? []).join()) return;
  // A value registered after start-up would silently read as absent.
  if (initialised) throw new Error(`"${key}" was registered after the protected storage started`);
  specs.set(key, fields ? { fields: [...fields] } : {});
}

function specOf(key: string): ProtectedSpec {
  const spec = specs.get(key);
  if (!spec) throw new Error(`"${key}" is not a protected storage key`);
  return spec;
}

/** The shell's one-shot hand-over of the wrapping key; null outside the desktop program. */
export function takeWrappingKey(): string | null {
  const take = typeof window === "undefined" ? undefined : window.__orvaneTakeWrappingKey;
  if (typeof take !== "function") return null;
  const key = take();
  return typeof key === "string" && key !== "" ? key : null;
}

function requestToPromise<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function openDb(): Promise<IDBDatabase> {
  const open = indexedDB.open(DB_NAME, 1);
  open.onupgradeneeded = () => open.result.createObjectStore(DB_STORE);
  return requestToPromise(open);
}

function getRecord(db: IDBDatabase, id: string): Promise<unknown> {
  return requestToPromise<unknown>(db.transaction(DB_STORE, "readonly").objectStore(DB_STORE).get(id));
}

function putRecord(db: IDBDatabase, id: string, value: unknown): Promise<IDBValidKey> {
  return requestToPromise(db.transaction(DB_STORE, "readwrite").objectStore(DB_STORE).put(value, id));
}

async function deleteRecord(id: string): Promise<void> {
  const db = await openDb();
  try {
    await requestToPromise(db.transaction(DB_STORE, "readwrite").objectStore(DB_STORE).delete(id));
  } finally {
    db.close();
  }
}

const DATA_KEY_USES: KeyUsage[] = ["encrypt", "decrypt"];

// IndexedDB may hand back a buffer of another realm, which `instanceof` would not recognise.
function isArrayBuffer(value: unknown): value is ArrayBuffer {
  return Object.prototype.toString.call(value) === "[object ArrayBuffer]";
}

async function importWrappingKey(base64: string): Promise<CryptoKey> {
  const bytes = fromBase64(base64);
  if (bytes.length !== WRAPPING_KEY_BYTES) throw new Error("the wrapping key has the wrong length");
  return crypto.subtle.importKey("raw", bytes, "AES-KW", false, ["wrapKey", "unwrapKey"]);
}

function unwrap(wrapped: ArrayBuffer, wrapping: CryptoKey): Promise<CryptoKey> {
  return crypto.subtle.unwrapKey("raw", wrapped, wrapping, "AES-KW", "AES-GCM", false, DATA_KEY_USES);
}

async function createWrappedKey(db: IDBDatabase, wrapping: CryptoKey): Promise<CryptoKey> {
  const fresh = await crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, true, DATA_KEY_USES);
  const wrapped = await crypto.subtle.wrapKey("raw", fresh, wrapping, "AES-KW");
  await putRecord(db, WRAPPED_KEY_ID, wrapped);
  // The extractable copy goes; from here on only a non-extractable one is held.
  return unwrap(wrapped, wrapping);
}

/**
 * The data key. With a wrapping key a wrapped key is used or made, and a plain key left from
 * before is kept as `older` until its values are moved. Throws when the store cannot be used now.
 */
async function loadKeys(wrappingKey: string | null): Promise<KeyState> {
  if (typeof indexedDB === "undefined" || !globalThis.crypto?.subtle) {
    return { status: "unavailable", reason: "no IndexedDB or Web Crypto" };
  }
  const db = await openDb();
  try {
    const wrapped = await getRecord(db, WRAPPED_KEY_ID);
    const plainKey = await getRecord(db, PLAIN_KEY_ID);
    const older = plainKey instanceof CryptoKey ? plainKey : null;
    if (wrappingKey !== null) {
      const wrapping = await importWrappingKey(wrappingKey);
      let key: CryptoKey | null = null;
      if (isArrayBuffer(wrapped)) {
        // A wrapped key that this wrapping key does not open is lost for good; a new one replaces it.
        key = await unwrap(wrapped, wrapping).catch(() => null);
      }
      return { status: "ready", key: key ?? (await createWrappedKey(db, wrapping)), older };
    }
    if (wrapped !== undefined) {
      return { status: "unavailable", reason: "the storage key is wrapped and no wrapping key came" };
    }
    if (older) return { status: "ready", key: older, older: null };
    const created = await crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, false, DATA_KEY_USES);
    await putRecord(db, PLAIN_KEY_ID, created);
    return { status: "ready", key: created, older: null };
  } finally {
    db.close();
  }
}

function toBase64(bytes: Uint8Array): string {
  let text = "";
  for (const byte of bytes) text += String.fromCharCode(byte);
  return btoa(text);
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

async function encrypt(key: CryptoKey, text: string): Promise<string> {
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const sealed = await crypto.subtle.encrypt({ name: "AES-GCM", iv }, key, new TextEncoder().encode(text));
  const out = new Uint8Array(IV_BYTES + sealed.byteLength);
  out.set(iv);
  out.set(new Uint8Array(sealed), IV_BYTES);
  return CIPHER_PREFIX + toBase64(out);
}

async function openWith(key: CryptoKey, stored: string): Promise<string | null> {
  try {
    const bytes = fromBase64(stored.slice(CIPHER_PREFIX.length));
    const opened = await crypto.subtle.decrypt(
      { name: "AES-GCM", iv: bytes.slice(0, IV_BYTES) },
      key,
      bytes.slice(IV_BYTES),
    );
    return new TextDecoder().decode(opened);
  } catch {
    return null;
  }
}

/** The plain text of a stored value with the loaded keys; null when it cannot be opened. */
async function decrypt(stored: string): Promise<string | null> {
  if (state.status !== "ready" || !stored.startsWith(CIPHER_PREFIX)) return null;
  const text = await openWith(state.key, stored);
  if (text !== null || state.older === null) return text;
  return openWith(state.older, stored);
}

function asObject(text: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(text);
    return isPlainObject(value) ? value : null;
  } catch {
    return null;
  }
}

const WHOLE = "";

function keep(key: string, part: string, stored: unknown) {
  if (typeof stored !== "string" || !stored.startsWith(CIPHER_PREFIX)) return;
  if (!kept.has(key)) kept.set(key, new Map());
  kept.get(key)!.set(part, stored);
}

interface Revealed {
  text: string | null;
  /** The key had loaded and the value, or one of its secret fields, did not open. */
  unreadable: boolean;
}

async function reveal(key: string, stored: string): Promise<Revealed> {
  const { fields } = specOf(key);
  const ready = state.status === "ready";
  if (!fields) {
    if (!ready) {
      keep(key, WHOLE, stored);
      return { text: null, unreadable: false };
    }
    const text = await decrypt(stored);
    return { text, unreadable: text === null };
  }
  const object = asObject(stored);
  if (!object) return { text: stored, unreadable: false };
  let unreadable = false;
  for (const field of fields) {
    const value = object[field];
    if (typeof value !== "string") continue;
    if (!ready) {
      keep(key, field, value);
      delete object[field];
      continue;
    }
    const text = await decrypt(value);
    if (text === null) {
      unreadable = true;
      delete object[field];
    } else {
      object[field] = text;
    }
  }
  return { text: JSON.stringify(object), unreadable };
}

/** What goes into localStorage for a plain value; undefined leaves the stored value as it is. */
async function seal(key: string, text: string | null): Promise<string | null | undefined> {
  const { fields } = specOf(key);
  const ready = state.status === "ready" ? state : null;
  const held = kept.get(key);
  if (!fields) {
    if (text === null) return null;
    // A whole secret is never written while the key is out of reach: the stored one stays.
    return ready ? encrypt(ready.key, text) : undefined;
  }
  if (text === null) return null;
  const object = asObject(text);
  if (!object) return text;
  for (const field of fields) {
    if (!ready) {
      // The stored ciphertext stays; what was typed in this run lives in memory only.
      const stored = held?.get(field);
      if (stored !== undefined) object[field] = stored;
      else delete object[field];
      continue;
    }
    const value = object[field];
    if (typeof value === "string") object[field] = await encrypt(ready.key, value);
  }
  return JSON.stringify(object);
}

function enqueue(key: string, text: string | null): Promise<void> {
  queue = queue
    .then(async () => {
      const stored = await seal(key, text);
      if (stored === undefined) return;
      if (stored === null) localStorage.removeItem(key);
      else localStorage.setItem(key, stored);
    })
    .catch((error: unknown) => console.error(`Could not store "${key}"`, error));
  return queue;
}

/** Seals every value under the new key, then forgets the plain key it was under before. */
async function moveToWrappedKey(): Promise<void> {
  let written = true;
  for (const key of specs.keys()) {
    if (localStorage.getItem(key) === null) continue;
    const text = plain.get(key) ?? null;
    queue = queue.then(async () => {
      const stored = await seal(key, text);
      if (stored === null || stored === undefined) localStorage.removeItem(key);
      else localStorage.setItem(key, stored);
    });
  }
  await queue.catch((error: unknown) => {
    written = false;
    console.error("Could not move the secrets under the wrapped key", error);
  });
  queue = Promise.resolve();
  if (!written || state.status !== "ready") return;
  await deleteRecord(PLAIN_KEY_ID).catch((error: unknown) =>
    console.warn("Could not drop the old key", error),
  );
  state = { ...state, older: null };
}

export interface InitOptions {
  /** Base64 of the shell's 32-byte wrapping key; taken from the shell's hand-over when not given. */
  wrappingKey?: string | null;
}

/** Loads the key and decrypts every registered value. Call once before the interface mounts. */
// The interface mounts after this: a key store that does not answer (WebKit can hold a profile's
// database while the previous run's processes still close it) must not leave the window blank.
const KEY_STORE_WAIT_MS = 10_000;

function withinWait<T>(work: Promise<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error("the key store did not answer in time")),
      KEY_STORE_WAIT_MS,
    );
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

export async function initProtectedStorage(options: InitOptions = {}): Promise<void> {
  const wrappingKey = options.wrappingKey !== undefined ? options.wrappingKey : takeWrappingKey();
  try {
    state = await withinWait(loadKeys(wrappingKey));
  } catch (reason) {
    state = { status: "unavailable", reason };
  }
  if (state.status === "unavailable") {
    console.warn(
      "The key store is unavailable; secrets are absent for this run and kept as stored",
      state.reason,
    );
  }
  for (const key of specs.keys()) {
    const stored = localStorage.getItem(key);
    const revealed = stored === null ? null : await reveal(key, stored);
    if (revealed?.unreadable) failed.add(key);
    plain.set(key, revealed?.text ?? null);
  }
  initialised = true;
  if (state.status === "ready" && state.older !== null) await moveToWrappedKey();
}

/** The plain value of a protected key; null when absent or unreadable. */
export function readProtected(key: string): string | null {
  specOf(key);
  if (!initialised) throw new Error("initProtectedStorage() must finish before protected values are read");
  return plain.get(key) ?? null;
}

/** Whether the key loaded and the stored value (or one of its secret fields) still did not open. */
export function protectedReadFailed(key: string): boolean {
  specOf(key);
  return failed.has(key);
}

/** Whether protected values can be stored now; when not, new values live in memory for the run. */
export function protectedWritesStored(): boolean {
  return state.status === "ready";
}

/** Replaces a protected value (null removes it). Reads see it at once; storage follows in order. */
export function writeProtected(key: string, text: string | null): Promise<void> {
  specOf(key);
  changes.set(key, (changes.get(key) ?? 0) + 1);
  plain.set(key, text);
  failed.delete(key);
  return enqueue(key, text);
}

/**
 * Takes in what another page of this origin stored under a protected key (the storage event's new
 * value). Resolves true when reads changed; false when a later change of the key (this page's write,
 * or another page's value taken in first) came while this one was being decrypted.
 */
export async function adoptStoredProtected(key: string, stored: string | null): Promise<boolean> {
  specOf(key);
  if (!initialised) return false;
  const change = (changes.get(key) ?? 0) + 1;
  changes.set(key, change);
  const revealed = stored === null ? null : await reveal(key, stored);
  if (changes.get(key) !== change) return false;
  if (revealed?.unreadable) failed.add(key);
  else failed.delete(key);
  plain.set(key, revealed?.text ?? null);
  return true;
}

/** Resolves once every write made so far has reached localStorage. */
export function flushProtectedWrites(): Promise<void> {
  return queue;
}

export function resetProtectedStorageForTests(): void {
  state = { status: "unavailable", reason: "not started" };
  initialised = false;
  plain.clear();
  failed.clear();
  kept.clear();
  changes.clear();
  queue = Promise.resolve();
}
