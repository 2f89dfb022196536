import { useSyncExternalStore } from "react";
import {
  adoptStoredProtected,
  protectedReadFailed,
  protectedWritesStored,
  readProtected,
  registerProtected,
  writeProtected,
} from "@/shared/storage/protectedStorage";

export const TOKEN_KEY = "plo_token";
export const PHONE_KEY = "plo_phone";

registerProtected(TOKEN_KEY);

// The phone of a login whose token could not be stored: kept beside it in memory, so that the
// stored pair stays whole (an older token never comes back under a newer phone).
let phoneOfThisRun: string | undefined;

const listeners = new Set<() => void>();
let version = 0;

function changed() {
  version += 1;
  listeners.forEach((listener) => listener());
}

/**
 * A token that the loaded key does not open (the key store was lost) ends the session for good; a
 * key store out of reach for the moment only reads as logged out.
 */
function dropUnreadableSession(): void {
  if (!protectedReadFailed(TOKEN_KEY)) return;
  phoneOfThisRun = undefined;
  localStorage.removeItem(PHONE_KEY);
  void writeProtected(TOKEN_KEY, null).catch(() => {});
}

export function getToken(): string | null {
  dropUnreadableSession();
  return readProtected(TOKEN_KEY) || null;
}

export function getPhone(): string | null {
  dropUnreadableSession();
  return phoneOfThisRun ?? localStorage.getItem(PHONE_KEY);
}

export function isLoggedIn(): boolean {
  return getToken() !== null;
}

/** Stores both values together; resolves once the encrypted token is written. */
export async function saveSession(token: string, phone: string): Promise<void> {
  if (protectedWritesStored()) {
    phoneOfThisRun = undefined;
    localStorage.setItem(PHONE_KEY, phone);
  } else {
    phoneOfThisRun = phone;
  }
  const written = writeProtected(TOKEN_KEY, token);
  changed();
  await written;
}

/** Forgets the session locally; nothing is sent to the service. */
export async function clearSession(): Promise<void> {
  phoneOfThisRun = undefined;
  localStorage.removeItem(PHONE_KEY);
  const written = writeProtected(TOKEN_KEY, null);
  changed();
  await written;
}

/** What a reload of the page forgets. */
export function resetSessionForTests(): void {
  phoneOfThisRun = undefined;
}

/**
 * Another page of this origin (the console beside a user page) logged in or out: follow its stored
 * session, so both show the same account and no page keeps sending a token that was forgotten.
 */
async function followOtherPage(event: StorageEvent): Promise<void> {
  if (event.storageArea !== localStorage) return;
  if (event.key === PHONE_KEY) {
    changed();
  } else if (event.key === TOKEN_KEY || event.key === null) {
    phoneOfThisRun = undefined;
    const stored = event.key === null ? null : event.newValue;
    if (await adoptStoredProtected(TOKEN_KEY, stored)) changed();
  }
}

if (typeof window !== "undefined") {
  window.addEventListener("storage", (event) => void followOtherPage(event));
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Re-renders its component whenever this page saves or clears the session. */
export function useSessionVersion(): number {
  return useSyncExternalStore(subscribe, () => version);
}

export const AuthSession = { getToken, getPhone, isLoggedIn, saveSession, clearSession };
