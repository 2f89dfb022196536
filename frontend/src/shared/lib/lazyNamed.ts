import { lazy, type ComponentType, type LazyExoticComponent } from "react";

/**
 * A named export as a lazy component: its module is fetched the first time the component renders
 * (never before), once, and shared by every place that uses it. Render it inside a Suspense whose
 * fallback takes the same room, so the arrival does not move the layout.
 */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export function lazyNamed<M extends Record<K, ComponentType<any>>, K extends keyof M>(
  load: () => Promise<M>,
  name: K,
): LazyExoticComponent<M[K]> {
  return lazy(() => load().then((module) => ({ default: module[name] })));
}
