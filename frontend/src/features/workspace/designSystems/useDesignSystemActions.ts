import { useCallback, useState } from "react";
import type { StoredSettings } from "../settings/settings";
import type { PersistedSetter } from "../settings/usePersistedState";
import type { DesignSystemCatalog } from "./useDesignSystemCatalog";
import type { DesignSystemDialogProps } from "./DesignSystemDialog";
import { runWithToast } from "./runWithToast";

export interface DesignSystemActions {
  setSelectedDesignSystemId: (id: string | null) => void;
  addNewDesignSystem: () => Promise<void>;
  openDesignSystemManager: (id?: string | null) => void;
  /** Everything the page's design-system dialog needs. */
  dialogProps: DesignSystemDialogProps;
}

/** The generator page's actions on design systems, over its settings copy and catalogue. */
export function useDesignSystemActions(
  settings: StoredSettings,
  setSettings: PersistedSetter<StoredSettings>,
  catalog: DesignSystemCatalog,
): DesignSystemActions {
  const [open, setOpen] = useState(false);
  const [initialEditingId, setInitialEditingId] = useState<string | null>(null);
  const { designSystems, createDesignSystem } = catalog;

  const setSelectedDesignSystemId = useCallback(
    (id: string | null) => setSettings((old) => ({ ...old, selectedDesignSystemId: id })),
    [setSettings],
  );

  const openDesignSystemManager = useCallback((id?: string | null) => {
    setInitialEditingId(id ?? null);
    setOpen(true);
  }, []);

  // Not guarded on purpose: two quick choices make two records.
  const addNewDesignSystem = useCallback(async () => {
    const wasEmpty = designSystems.length === 0;
    await runWithToast(
      async () => {
        const created = await createDesignSystem(`Design system ${designSystems.length + 1}`, "");
        if (wasEmpty) setSelectedDesignSystemId(created.id);
        openDesignSystemManager(created.id);
      },
      { log: "Failed to create design system", toast: "Could not create design system." },
    );
  }, [designSystems.length, createDesignSystem, setSelectedDesignSystemId, openDesignSystemManager]);

  return {
    setSelectedDesignSystemId,
    addNewDesignSystem,
    openDesignSystemManager,
    dialogProps: {
      open,
      onOpenChange: setOpen,
      designSystems,
      selectedDesignSystemId: settings.selectedDesignSystemId ?? null,
      setSelectedDesignSystemId,
      initialEditingId,
      createDesignSystem: catalog.createDesignSystem,
      updateDesignSystem: catalog.updateDesignSystem,
      deleteDesignSystem: catalog.deleteDesignSystem,
    },
  };
}
