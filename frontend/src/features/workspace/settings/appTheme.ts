import { useEffect } from "react";
import { usePersistedState, type PersistedSetter } from "./usePersistedState";

export enum AppTheme {
  SYSTEM = "system",
  LIGHT = "light",
  DARK = "dark",
}

export const APP_THEME_KEY = "app-theme";

export const APP_THEME_LABELS: Readonly<Record<AppTheme, string>> = {
  [AppTheme.SYSTEM]: "跟随系统",
  [AppTheme.LIGHT]: "浅色",
  [AppTheme.DARK]: "深色",
};

export const APP_THEMES: readonly AppTheme[] = [AppTheme.SYSTEM, AppTheme.LIGHT, AppTheme.DARK];

const DARK_QUERY = "(prefers-color-scheme: dark)";

export function isAppTheme(value: unknown): value is AppTheme {
  return typeof value === "string" && (APP_THEMES as readonly string[]).includes(value);
}

/** A page's own copy of "app-theme"; a stored value that names no theme gives the default. */
export function useAppTheme(): [AppTheme, PersistedSetter<AppTheme>] {
  return usePersistedState<AppTheme>(APP_THEME_KEY, AppTheme.SYSTEM, { accept: isAppTheme });
}

function systemPrefersDark(): MediaQueryList | null {
  return typeof window.matchMedia === "function" ? window.matchMedia(DARK_QUERY) : null;
}

function setDarkClass(dark: boolean): void {
  for (const element of [document.documentElement, document.body]) {
    element.classList.toggle("dark", dark);
  }
}

/**
 * Puts the "dark" class on the root element and the body as the theme says, following the system's
 * colour scheme live while the theme is "system". Only the generator page calls it; nothing takes
 * the class off when the page goes, so later pages keep the look it left.
 */
export function useApplyAppTheme(theme: AppTheme): void {
  useEffect(() => {
    const query = systemPrefersDark();
    const apply = () =>
      setDarkClass(theme === AppTheme.DARK || (theme === AppTheme.SYSTEM && !!query?.matches));
    apply();
    if (theme !== AppTheme.SYSTEM || !query) return;
    query.addEventListener("change", apply);
    return () => query.removeEventListener("change", apply);
  }, [theme]);
}
