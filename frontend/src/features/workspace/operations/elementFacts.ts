import type { SelectedElement } from "../types";

export type ElementFacts = Omit<SelectedElement, "documentId">;

/**
 * What the page needs to know of a picked element, read from the live node inside the previewed
 * document. Self-contained on purpose (no imports, no outer names), so the preview's helper script
 * can carry its source text into the sandboxed frame.
 */
export function elementFacts(element: Element): ElementFacts {
  const maxDepth = 6;
  const maxClasses = 3;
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
