import { useEffect } from "react";
import type { StoredSettings } from "../settings/settings";
import type { PersistedSetter } from "../settings/usePersistedState";
import type { DesignSystemCatalog } from "../designSystems/useDesignSystemCatalog";
import { Stack } from "../settings/vocabulary";

/**
 * The generator page's repairs of its settings copy, each an ordinary, stored change. A stale
 * default design system is cleared only once a load has shown that the backend does not hold it:
 * a backend that is merely down must not cost the user their choice.
 */
export function useSettingsRepairs(
  settings: StoredSettings,
  setSettings: PersistedSetter<StoredSettings>,
  catalog: Pick<DesignSystemCatalog, "designSystems" | "isLoading" | "isLoaded">,
): void {
  const stack = settings.generatedCodeConfig;
  const hasSelectionField = "selectedDesignSystemId" in settings;
  const selectedId = settings.selectedDesignSystemId;
  const { designSystems, isLoading, isLoaded } = catalog;

  useEffect(() => {
    if (stack === undefined || stack === null || stack === "") {
      setSettings((old) => ({ ...old, generatedCodeConfig: Stack.HTML_TAILWIND }));
    }
  }, [stack, setSettings]);

  useEffect(() => {
    if (!hasSelectionField) setSettings((old) => ({ ...old, selectedDesignSystemId: null }));
  }, [hasSelectionField, setSettings]);

  useEffect(() => {
    if (isLoading || !isLoaded || selectedId === null || selectedId === undefined) return;
    if (!designSystems.some((d) => d.id === selectedId)) {
      setSettings((old) =>
        old.selectedDesignSystemId === selectedId ? { ...old, selectedDesignSystemId: null } : old,
      );
    }
  }, [isLoading, isLoaded, selectedId, designSystems, setSettings]);
}
