import type { Page } from "@playwright/test";

/**
 * What a reader finds wrong with the layout on the screen, one line each. Read from the boxes the
 * engine drew, not from styles:
 * - a label of a control (button, link, tab, menu item, select), or any text of at most
 *   SHORT_TEXT characters, standing on more than one line;
 * - a longer text broken a few characters a line (fewer than MIN_CHARS_PER_LINE on average);
 * - a text cut with an ellipsis or a line clamp;
 * - the page, or a region that holds a control, scrolling or clipped sideways;
 * - a control out of the window, or clipped by a box that does not scroll, so it cannot be reached.
 * Only the open dialog is read while one is open: the page behind it takes no input.
 */
export async function readLayout(page: Page): Promise<string[]> {
  await page.evaluate(() => document.fonts.ready);
  return page.evaluate(
    ({ SHORT_TEXT, MIN_CHARS_PER_LINE }) => {
      const found: string[] = [];
      const CONTROLS =
        "button, a[href], [role=button], [role=tab], [role=menuitem], [role=option], [role=combobox], [role=link], select, summary";
      const dialogs = [...document.querySelectorAll<HTMLElement>("[role=dialog], [role=alertdialog]")].filter(
        (d) => d.checkVisibility(),
      );
      const root: HTMLElement = dialogs.at(-1) ?? document.body;

      const shown = (el: Element) => {
        if (!el.checkVisibility({ visibilityProperty: true, opacityProperty: true })) return false;
        const r = el.getBoundingClientRect();
        // Text for screen readers only is clipped to a pixel.
        return r.width > 1 && r.height > 1;
      };
      const name = (el: Element) => {
        const text = (el.getAttribute("aria-label") ?? el.textContent ?? "").replace(/\s+/g, " ").trim();
        return `${el.tagName.toLowerCase()} "${text.slice(0, 30)}"`;
      };
      const inline = (el: Element) => getComputedStyle(el).display === "inline";

      /** The box that lays out a text's line: its nearest ancestor that is not inline. */
      function runOf(text: Text): Element | null {
        let el = text.parentElement;
        while (el && el !== root && inline(el)) el = el.parentElement;
        return el;
      }

      /** Lines the texts stand on: their boxes grouped by vertical overlap. */
      function lineCount(texts: Text[]): number {
        const boxes: DOMRect[] = [];
        for (const text of texts) {
          const range = document.createRange();
          range.selectNodeContents(text);
          for (const r of range.getClientRects()) if (r.width > 0.5 && r.height > 0.5) boxes.push(r);
        }
        boxes.sort((a, b) => a.top - b.top);
        const lines: Array<{ top: number; bottom: number }> = [];
        for (const box of boxes) {
          const line = lines.find(
            (l) =>
              Math.min(l.bottom, box.bottom) - Math.max(l.top, box.top) >
              0.5 * Math.min(box.height, l.bottom - l.top),
          );
          if (line) {
            line.top = Math.min(line.top, box.top);
            line.bottom = Math.max(line.bottom, box.bottom);
          } else lines.push({ top: box.top, bottom: box.bottom });
        }
        return lines.length;
      }

      // The texts grouped by the box that lays out their lines.
      const runs = new Map<Element, Text[]>();
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let t = walker.nextNode() as Text | null; t; t = walker.nextNode() as Text | null) {
        if (!t.data.trim()) continue;
        const run = runOf(t);
        if (!run || run.closest("iframe, svg, .cm-editor, [data-layout-free]")) continue;
        runs.set(run, [...(runs.get(run) ?? []), t]);
      }
      for (const [node, texts] of runs) {
        if (!shown(node)) continue;
        const text = texts
          .map((t) => t.data)
          .join("")
          .replace(/\s+/g, " ")
          .trim();
        if (!text) continue;
        const lines = lineCount(texts);
        const control = node.closest(CONTROLS);
        const short = [...text].length <= SHORT_TEXT;
        if (lines > 1 && (control || short))
          found.push(`${control ? "label" : "short text"} "${text.slice(0, 40)}" on ${lines} lines`);
        else if (lines > 1 && [...text].length / lines < MIN_CHARS_PER_LINE)
          found.push(
            `text "${text.slice(0, 40)}" broken ${Math.round([...text].length / lines)} characters a line`,
          );

        const style = getComputedStyle(node);
        // A name of any length in a narrow column may be cut where its tooltip shows it whole.
        const tooltip = node.closest("[title]")?.getAttribute("title") ?? "";
        if (
          style.textOverflow === "ellipsis" &&
          node.scrollWidth > node.clientWidth + 1 &&
          !tooltip.includes(text)
        )
          found.push(`text "${text.slice(0, 40)}" cut with an ellipsis`);
        if (style.webkitLineClamp !== "none" && node.scrollHeight > node.clientHeight + 1)
          found.push(`text "${text.slice(0, 40)}" cut to ${style.webkitLineClamp} lines`);
      }

      const page = document.scrollingElement ?? document.documentElement;
      if (page.scrollWidth > innerWidth + 1)
        found.push(`the page scrolls sideways by ${page.scrollWidth - innerWidth} px`);

      const controls = [...root.querySelectorAll(CONTROLS)].filter(
        (el) => shown(el) && !el.closest("iframe, .cm-editor, [data-layout-free]"),
      );
      const overflowing = new Set<Element>();
      for (const control of controls) {
        const r = control.getBoundingClientRect();
        if (r.left < -1 || r.right > innerWidth + 1)
          found.push(`${name(control)} runs out of the window sideways`);
        let reachable = r.top >= -1 && r.bottom <= innerHeight + 1;
        let fixed = false;
        for (
          let box = control.parentElement;
          box && box !== document.documentElement;
          box = box.parentElement
        ) {
          const style = getComputedStyle(box);
          const b = box.getBoundingClientRect();
          if (style.overflowX !== "visible" && box.scrollWidth > box.clientWidth + 1) overflowing.add(box);
          if (
            (style.overflowX === "hidden" || style.overflowX === "clip") &&
            (r.left < b.left - 1 || r.right > b.right + 1)
          )
            found.push(`${name(control)} clipped sideways by ${name(box)}`);
          const scrolls = style.overflowY === "auto" || style.overflowY === "scroll";
          if (
            (style.overflowY === "hidden" || style.overflowY === "clip") &&
            (r.top < b.top - 1 || r.bottom > b.bottom + 1)
          )
            found.push(`${name(control)} clipped by ${name(box)}`);
          if (scrolls && box.scrollHeight > box.clientHeight + 1) reachable = true;
          if (style.position === "fixed") fixed = true;
        }
        // Outside a fixed box the document itself scrolls to it.
        if (!fixed && page.scrollHeight > innerHeight + 1) reachable = true;
        if (!reachable) found.push(`${name(control)} out of the window, with nothing to scroll it into view`);
      }
      for (const box of overflowing) found.push(`${name(box)} holds controls and overflows sideways`);
      return [...new Set(found)];
    },
    { SHORT_TEXT: 12, MIN_CHARS_PER_LINE: 8 },
  );
}
