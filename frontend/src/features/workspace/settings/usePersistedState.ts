import { useCallback, useEffect, useState } from "react";
import { readProtected, writeProtected } from "@/shared/storage/protectedStorage";
import { DEFAULT_SETTINGS, isSettingsObject, SETTINGS_KEY, type StoredSettings } from "./settings";

/** Where a persisted value's JSON text lives. */
export interface TextStore {
  read(key: string): string | null;
  write(key: string, text: string): void;
}

export const plainStore: TextStore = {
  read: (key) => localStorage.getItem(key),
  write: (key, text) => localStorage.setItem(key, text),
};

/** Secret fields are sealed on the way out and were opened before the interface mounted. */
export const protectedStore: TextStore = {
  read: (key) => readProtected(key),
  write: (key, text) => void writeProtected(key, text),
};

export interface PersistedStateOptions<T> {
  store?: TextStore;
  /** Rejects a parsed value the page cannot work with; the default is used instead. */
  accept?: (value: unknown) => value is T;
}

/** The stored value taken whole (never merged with the default), or the default. */
export function readPersisted<T>(key: string, defaultValue: T, options: PersistedStateOptions<T> = {}): T {
  const text = (options.store ?? plainStore).read(key);
  if (text === null || text === "") return defaultValue;
  try {
    const value: unknown = JSON.parse(text);
    if (options.accept && !options.accept(value)) return defaultValue;
    return value as T;
  } catch {
    console.warn(`Stored "${key}" is not JSON; using the defaults`);
    return defaultValue;
  }
}

export type PersistedSetter<T> = (next: T | ((old: T) => T)) => void;

/**
 * A value mirrored under one storage key: read once when the holder is created, written back whole
 * right after creation and after every change. Other holders' later writes are not seen.
 */
export function usePersistedState<T>(
  key: string,
  defaultValue: T,
  options: PersistedStateOptions<T> = {},
): [T, PersistedSetter<T>] {
  const [value, setValue] = useState<T>(() => readPersisted(key, defaultValue, options));
  const store = options.store ?? plainStore;

  useEffect(() => {
    store.write(key, JSON.stringify(value));
  }, [key, store, value]);

  const set = useCallback<PersistedSetter<T>>((next) => setValue(next as T | ((old: T) => T)), []);
  return [value, set];
}

/** A page's own copy of the generator settings, "setting" with its API keys protected. */
export function useSettings(): [StoredSettings, PersistedSetter<StoredSettings>] {
  return usePersistedState<StoredSettings>(SETTINGS_KEY, DEFAULT_SETTINGS, {
    store: protectedStore,
    accept: isSettingsObject,
  });
}
