import { useSyncExternalStore } from "react";
import {
  protectedReadFailed,
  readProtected,
  registerProtected,
  writeProtected,
} from "@/shared/storage/protectedStorage";

export const TOKEN_KEY = "plo_token";
export const PHONE_KEY = "plo_phone";

registerProtected(TOKEN_KEY);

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
  localStorage.removeItem(PHONE_KEY);
  void writeProtected(TOKEN_KEY, null).catch(() => {});
}

export function getToken(): string | null {
  dropUnreadableSession();
  return readProtected(TOKEN_KEY) || null;
}

export function getPhone(): string | null {
  dropUnreadableSession();
  return localStorage.getItem(PHONE_KEY);
}

export function isLoggedIn(): boolean {
  return getToken() !== null;
}

/** Stores both values together; resolves once the encrypted token is written. */
export async function saveSession(token: string, phone: string): Promise<void> {
  localStorage.setItem(PHONE_KEY, phone);
  const written = writeProtected(TOKEN_KEY, token);
  changed();
  await written;
}

/** Forgets the session locally; nothing is sent to the service. */
export async function clearSession(): Promise<void> {
  localStorage.removeItem(PHONE_KEY);
  const written = writeProtected(TOKEN_KEY, null);
  changed();
  await written;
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
