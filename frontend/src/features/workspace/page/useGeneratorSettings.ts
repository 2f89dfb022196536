import { useAppTheme, useApplyAppTheme, type AppTheme } from "../settings/appTheme";
import type { StoredSettings } from "../settings/settings";
import { useDesignSystemActions, type DesignSystemActions } from "../designSystems/useDesignSystemActions";
import { useDesignSystemCatalog, type DesignSystemCatalog } from "../designSystems/useDesignSystemCatalog";
import { useSettings, type PersistedSetter } from "../settings/usePersistedState";
import { useSettingsRepairs } from "./useSettingsRepairs";

export interface GeneratorSettings {
  settings: StoredSettings;
  setSettings: PersistedSetter<StoredSettings>;
  appTheme: AppTheme;
  setAppTheme: PersistedSetter<AppTheme>;
  catalog: DesignSystemCatalog;
  designSystemActions: DesignSystemActions;
}

/**
 * Everything the generator page holds of the settings: its own copies of "setting" and
 * "app-theme", the design-system catalogue and its actions, the repairs and the applied theme.
 */
export function useGeneratorSettings(): GeneratorSettings {
  const [settings, setSettings] = useSettings();
  const [appTheme, setAppTheme] = useAppTheme();
  const catalog = useDesignSystemCatalog();
  const designSystemActions = useDesignSystemActions(settings, setSettings, catalog);
  useSettingsRepairs(settings, setSettings, catalog);
  useApplyAppTheme(appTheme);
  return { settings, setSettings, appTheme, setAppTheme, catalog, designSystemActions };
}
