import type { Page } from "@playwright/test";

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
export async function readScreen(page: Page, minimum = 3): Promise<ScreenReading> {
  await page.evaluate(() => document.fonts.ready);
  const boxes = await page.evaluate(() => {
    const found: Array<{ text: string; x: number; y: number; w: number; h: number }> = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent?.trim() ?? "";
      const parent = node.parentElement;
      if (!text || !parent || !parent.checkVisibility({ opacityProperty: true, visibilityProperty: true }))
        continue;
      // Disabled controls are exempt, as in the accessibility guidelines.
      if (parent.closest(":disabled, [aria-disabled='true']")) continue;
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
    return found;
  });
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
