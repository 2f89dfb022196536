import type { Variant } from "../types";
import { useProjectStore } from "./projectStore";

/**
 * Narrow reads of the head version, so a view re-renders only when what it shows changes: a stream
 * replaces one option per frame, and the other options keep their identity.
 */
export function useHeadVariantCount(): number {
  return useProjectStore((s) => (s.head ? (s.commits[s.head]?.variants.length ?? 0) : 0));
}

export function useHeadVariant(index: number): Variant | undefined {
  return useProjectStore((s) => (s.head ? s.commits[s.head]?.variants[index] : undefined));
}
