import { useLayoutEffect, useRef } from "react";

/**
 * Puts the CSS animations of an element (and below it) on the document's own clock: each starts
 * at time 0 of the document timeline instead of when it was mounted. The indicators' keyframes
 * move in steps that fall on multiples of 50 ms, so every dot, glow and shimmer on the page then
 * changes in the same frames, and the page repaints for them at most 20 times a second together
 * rather than once for each indicator at its own moments.
 */
export function useSharedBeat<T extends Element>(active = true) {
  const ref = useRef<T>(null);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!active || !element || typeof element.getAnimations !== "function") return;
    for (const animation of element.getAnimations({ subtree: true })) animation.startTime = 0;
  }, [active]);
  return ref;
}
