import { useCallback, useEffect, useRef, useState } from "react";
import toast from "react-hot-toast";
import { DesignSystemsApi } from "../api/designSystemsApi";
import type { DesignSystem } from "../settings/vocabulary";

export interface DesignSystemCatalog {
  designSystems: DesignSystem[];
  /** True from creation until the one load has ended. */
  isLoading: boolean;
  /** Whether that load succeeded: only then does the list say which ids exist. */
  isLoaded: boolean;
  createDesignSystem: (name: string, content: string) => Promise<DesignSystem>;
  updateDesignSystem: (id: string, name: string, content: string) => Promise<DesignSystem>;
  deleteDesignSystem: (id: string) => Promise<void>;
}

/** The generator page's catalogue: loaded once when the page opens, changed only by successful calls. */
export function useDesignSystemCatalog(api = DesignSystemsApi): DesignSystemCatalog {
  const [designSystems, setDesignSystems] = useState<DesignSystem[]>([]);
  const [isLoading, setIsLoading] = useState(true);
  const [isLoaded, setIsLoaded] = useState(false);
  const apiRef = useRef(api);
  const started = useRef(false);

  useEffect(() => {
    // Once per page, also when a development render mounts the effect twice.
    if (started.current) return;
    started.current = true;
    apiRef.current
      .fetchDesignSystems()
      .then((list) => {
        setDesignSystems(list);
        setIsLoaded(true);
      })
      .catch((error: unknown) => {
        console.error("Failed to load design systems", error);
        toast.error("Could not load design systems from the backend.");
      })
      .finally(() => setIsLoading(false));
  }, []);

  const createDesignSystem = useCallback(async (name: string, content: string) => {
    const created = await apiRef.current.createDesignSystem(name, content);
    setDesignSystems((list) => [...list, created]);
    return created;
  }, []);

  const updateDesignSystem = useCallback(async (id: string, name: string, content: string) => {
    const updated = await apiRef.current.updateDesignSystem(id, name, content);
    setDesignSystems((list) => list.map((d) => (d.id === updated.id ? updated : d)));
    return updated;
  }, []);

  const deleteDesignSystem = useCallback(async (id: string) => {
    await apiRef.current.deleteDesignSystem(id);
    setDesignSystems((list) => list.filter((d) => d.id !== id));
  }, []);

  return { designSystems, isLoading, isLoaded, createDesignSystem, updateDesignSystem, deleteDesignSystem };
}
