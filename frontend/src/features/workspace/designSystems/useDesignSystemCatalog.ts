import { useCallback, useEffect, useRef, useState } from "react";
import toast from "react-hot-toast";
import { onBackendAnswer } from "@/shared/api/backend";
import { DesignSystemsApi } from "../api/designSystemsApi";
import type { DesignSystem } from "../settings/vocabulary";

export interface DesignSystemCatalog {
  designSystems: DesignSystem[];
  /** True while a load runs: from creation until the first load has ended, and during a reload. */
  isLoading: boolean;
  /** Whether a load succeeded: only then does the list say which ids exist. */
  isLoaded: boolean;
  /** Loads again when no load has succeeded yet (the select calls it when it opens). */
  ensureLoaded: () => void;
  createDesignSystem: (name: string, content: string) => Promise<DesignSystem>;
  updateDesignSystem: (id: string, name: string, content: string) => Promise<DesignSystem>;
  deleteDesignSystem: (id: string) => Promise<void>;
}

/** What changed while a load ran, by id: the record as it is now, or null once deleted. */
type Changes = Map<string, DesignSystem | null>;

/**
 * A load's answer merged with the list as it is when the answer comes: the backend's order, with
 * the changes made meanwhile applied, then the records it did not list (created meanwhile).
 */
export function mergeLoaded(
  answer: DesignSystem[],
  current: DesignSystem[],
  changes: Changes,
): DesignSystem[] {
  const merged = answer.filter((d) => changes.get(d.id) !== null).map((d) => changes.get(d.id) ?? d);
  const listed = new Set(merged.map((d) => d.id));
  for (const d of current) {
    if (!listed.has(d.id) && changes.get(d.id) !== null) merged.push(d);
  }
  return merged;
}

/**
 * The generator page's catalogue: loaded when the page opens, and again while no load has
 * succeeded when the select is opened or the backend answers any request (it was not up yet).
 * Changed only by successful calls.
 */
export function useDesignSystemCatalog(api = DesignSystemsApi): DesignSystemCatalog {
  const [designSystems, setDesignSystems] = useState<DesignSystem[]>([]);
  const [isLoading, setIsLoading] = useState(true);
  const [isLoaded, setIsLoaded] = useState(false);
  const apiRef = useRef(api);
  const loaded = useRef(false);
  // The changes made while a load runs; null when none runs.
  const changes = useRef<Changes | null>(null);

  const load = useCallback(() => {
    // One load at a time, also when a development render mounts the effect twice.
    if (changes.current || loaded.current) return;
    const meanwhile: Changes = new Map();
    changes.current = meanwhile;
    setIsLoading(true);
    apiRef.current
      .fetchDesignSystems()
      .then((answer) => {
        loaded.current = true;
        setDesignSystems((current) => mergeLoaded(answer, current, meanwhile));
        setIsLoaded(true);
      })
      .catch((error: unknown) => {
        console.error("Failed to load design systems", error);
        toast.error("Could not load design systems from the backend.");
      })
      .finally(() => {
        changes.current = null;
        setIsLoading(false);
      });
  }, []);

  useEffect(() => {
    load();
    return onBackendAnswer(() => {
      if (!loaded.current) load();
    });
  }, [load]);

  const createDesignSystem = useCallback(async (name: string, content: string) => {
    const created = await apiRef.current.createDesignSystem(name, content);
    changes.current?.set(created.id, created);
    setDesignSystems((list) => [...list, created]);
    return created;
  }, []);

  const updateDesignSystem = useCallback(async (id: string, name: string, content: string) => {
    const updated = await apiRef.current.updateDesignSystem(id, name, content);
    changes.current?.set(updated.id, updated);
    setDesignSystems((list) => list.map((d) => (d.id === updated.id ? updated : d)));
    return updated;
  }, []);

  const deleteDesignSystem = useCallback(async (id: string) => {
    await apiRef.current.deleteDesignSystem(id);
    changes.current?.set(id, null);
    setDesignSystems((list) => list.filter((d) => d.id !== id));
  }, []);

  return {
    designSystems,
    isLoading,
    isLoaded,
    ensureLoaded: load,
    createDesignSystem,
    updateDesignSystem,
    deleteDesignSystem,
  };
}
