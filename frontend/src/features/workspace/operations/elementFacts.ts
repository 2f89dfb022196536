import type { SelectedElement } from "../types";
import { LOCATION_MAX_CLASSES, LOCATION_MAX_DEPTH } from "./elementPrompt";

export type ElementFacts = Omit<SelectedElement, "documentId">;

/** How much of the location path to collect; the same limits as the edit prompt's. */
export interface LocationLimits {
  maxDepth: number;
  maxClasses: number;
}

export const LOCATION_LIMITS: LocationLimits = {
  maxDepth: LOCATION_MAX_DEPTH,
  maxClasses: LOCATION_MAX_CLASSES,
};

/**
 * What the page needs to know of a picked element, read from the live node inside the previewed
 * document. Self-contained on purpose (no imports, no outer names), so the preview's helper script
 * can carry its source text into the sandboxed frame.
 */
export function elementFacts(element: Element, limits: LocationLimits): ElementFacts {
  const { maxDepth, maxClasses } = limits;
  const root = element.ownerDocument.documentElement;
  const path: string[] = [];
  let node: Element | null = element;
  while (node && node !== root && path.length < maxDepth) {
    const classes = (node.getAttribute("class") ?? "")
      .split(/\s+/)
      .filter((c) => c !== "")
      .slice(0, maxClasses);
    path.unshift([node.tagName.toLowerCase(), ...classes].join("."));
    node = node.parentElement;
  }
  const html = element.outerHTML;
  const copies = Array.from(element.ownerDocument.getElementsByTagName(element.tagName)).filter(
    (e) => e.outerHTML === html,
  );
  return {
    html,
    tagName: element.tagName.toLowerCase(),
    path,
    sameMarkupCount: copies.length,
    sameMarkupPosition: copies.indexOf(element) + 1,
  };
}

/**
 * Source text of a function `(element) => ElementFacts` with the limits written in, for a script
 * that runs inside the previewed document.
 */
export function elementFactsSource(limits: LocationLimits = LOCATION_LIMITS): string {
  return `(element) => (${elementFacts.toString()})(element, ${JSON.stringify(limits)})`;
}
