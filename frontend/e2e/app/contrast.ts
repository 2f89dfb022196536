import type { Locator, Page } from "@playwright/test";

export interface ScreenReading {
  /** Relative luminance (0 black, 1 white) of the screenshot's most common colour. */
  background: number;
  /** Text runs whose ink stands out from what is behind them by less than the minimum ratio. */
  faint: string[];
}

/**
 * Reads the page as the user sees it: a screenshot, and for every visible run of text its box
 * on it. Behind the text is the box's most common colour; the ink is the pixel farthest from it
 * in luminance. Measuring pixels catches what computed styles miss (a transparent element over
 * a white body, a colour set on the wrong element).
 */
export async function readScreen(page: Page, minimum = 3, within = "body"): Promise<ScreenReading> {
  await page.evaluate(() => document.fonts.ready);
  const boxes = await page.evaluate((within) => {
    const found: Array<{ text: string; x: number; y: number; w: number; h: number }> = [];
    const root = document.querySelector(within);
    if (!root) throw new Error(`nothing to read: no ${within}`);
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent?.trim() ?? "";
      const parent = node.parentElement;
      if (!text || !parent || !parent.checkVisibility({ opacityProperty: true, visibilityProperty: true }))
        continue;
      // Disabled controls are exempt, as in the accessibility guidelines.
      if (parent.closest(":disabled, [aria-disabled='true']")) continue;
      // Text for screen readers only, clipped to a pixel, is not on the screen.
      const shown = parent.getBoundingClientRect();
      if (shown.width <= 1 || shown.height <= 1) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const r of range.getClientRects()) {
        const x = Math.max(0, Math.floor(r.left));
        const y = Math.max(0, Math.floor(r.top));
        const w = Math.min(innerWidth, Math.ceil(r.right)) - x;
        const h = Math.min(innerHeight, Math.ceil(r.bottom)) - y;
        if (w >= 4 && h >= 6) found.push({ text: text.slice(0, 40), x, y, w, h });
      }
    }
    // What is typed into a field is no text node: its content box holds it.
    for (const field of root.querySelectorAll<HTMLInputElement | HTMLTextAreaElement>("input, textarea")) {
      if (!field.value || field.disabled || !field.checkVisibility({ visibilityProperty: true })) continue;
      if (field instanceof HTMLInputElement && /^(checkbox|radio|range|color|file|hidden)$/.test(field.type))
        continue;
      const style = getComputedStyle(field);
      const r = field.getBoundingClientRect();
      const px = (v: string) => parseFloat(v) || 0;
      const x = Math.ceil(r.left + px(style.borderLeftWidth) + px(style.paddingLeft));
      const y = Math.ceil(r.top + px(style.borderTopWidth) + px(style.paddingTop));
      const w = Math.floor(r.right - px(style.borderRightWidth) - px(style.paddingRight)) - x;
      const h = Math.floor(r.bottom - px(style.borderBottomWidth) - px(style.paddingBottom)) - y;
      if (w >= 4 && h >= 6) found.push({ text: `typed ${field.value.slice(0, 34)}`, x, y, w, h });
    }
    return found;
  }, within);
  const png = (await page.screenshot()).toString("base64");
  return page.evaluate(
    async ({ png, boxes, minimum }) => {
      const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d", { willReadFrequently: true })!;
      context.drawImage(bitmap, 0, 0);
      const channel = (v: number) => {
        const c = v / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      };
      const luminance = (d: Uint8ClampedArray, i: number) =>
        0.2126 * channel(d[i]) + 0.7152 * channel(d[i + 1]) + 0.0722 * channel(d[i + 2]);
      const commonest = (d: Uint8ClampedArray) => {
        const counts = new Map<number, [number, number]>();
        for (let i = 0; i < d.length; i += 4) {
          const key = ((d[i] >> 3) << 10) | ((d[i + 1] >> 3) << 5) | (d[i + 2] >> 3);
          const entry = counts.get(key) ?? [0, i];
          entry[0] += 1;
          counts.set(key, entry);
        }
        let best: [number, number] = [0, 0];
        for (const entry of counts.values()) if (entry[0] > best[0]) best = entry;
        return luminance(d, best[1]);
      };
      const whole = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const faint: string[] = [];
      for (const box of boxes) {
        const d = context.getImageData(box.x, box.y, box.w, box.h).data;
        const back = commonest(d);
        let ink = back;
        for (let i = 0; i < d.length; i += 4) {
          const l = luminance(d, i);
          if (Math.abs(l - back) > Math.abs(ink - back)) ink = l;
        }
        const ratio = (Math.max(ink, back) + 0.05) / (Math.min(ink, back) + 0.05);
        if (ratio < minimum) faint.push(`"${box.text}" (${ratio.toFixed(2)}:1)`);
      }
      return { background: commonest(whole), faint };
    },
    { png, boxes, minimum },
  );
}

export interface FieldReading {
  /** Contrast of the field's text colour against what shows behind it. */
  ratio: number;
  /** Relative luminance of that background. */
  background: number;
  /** The colour scheme its native parts are drawn in. */
  scheme: string;
}

/**
 * The typed text's colour against its field, from computed colours: the field's background laid
 * over its ancestors' until one is opaque (a transparent field shows what is behind it; a field the
 * engine draws natively has its own colour under a dark colour scheme).
 */
export function readField(field: Locator): Promise<FieldReading> {
  return field.evaluate((element) => {
    const rgba = (text: string) => {
      const m = /^rgba?\(([^)]*)\)$/.exec(text.trim());
      if (!m) throw new Error(`unreadable colour ${text}`);
      const [r, g, b, a = 1] = m[1]
        .split(/[\s,/]+/)
        .filter(Boolean)
        .map(Number);
      return [r, g, b, a] as const;
    };
    const over = (top: readonly number[], under: readonly number[]) =>
      [0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3])).concat(1);
    const layers: Array<readonly number[]> = [];
    for (let e: Element | null = element; e; e = e.parentElement) {
      const colour = rgba(getComputedStyle(e).backgroundColor);
      layers.push(colour);
      if (colour[3] === 1) break;
    }
    const back = layers.reduceRight<readonly number[]>((under, top) => over(top, under), [255, 255, 255, 1]);
    const style = getComputedStyle(element);
    const ink = over(rgba(style.webkitTextFillColor || style.color), back);
    const channel = (v: number) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    };
    const luminance = (c: readonly number[]) =>
      0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2]);
    const [l1, l2] = [luminance(ink), luminance(back)];
    return {
      ratio: (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05),
      background: luminance(back),
      scheme: style.colorScheme,
    };
  });
}
