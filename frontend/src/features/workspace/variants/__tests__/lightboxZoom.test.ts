import { describe, expect, it } from "vitest";
import { drawnSize, fitScale, resetZoom, zoomIn, zoomOut } from "../lightboxZoom";

describe("the image viewer's zoom", () => {
  const wide = { width: 1440, height: 900 };
  it("opens a 400 × 300 image 1,000 px wide in a wide window, and Fit shows its natural size", () => {
    const natural = { width: 400, height: 300 };
    const fit = fitScale(wide, natural)!;
    expect(fit).toBe(1);
    const zoom = resetZoom(wide, natural, fit);
    expect(zoom).toBe(2.5);
    expect(drawnSize(natural, fit, zoom)).toEqual({ width: 1000, height: 750 });
    expect(drawnSize(natural, fit, 1)).toEqual(natural);
  });

  it("fits a large image into the area, and opens it no wider than the area", () => {
    const natural = { width: 4000, height: 1000 };
    const fit = fitScale(wide, natural)!;
    expect(fit).toBeCloseTo(1376 / 4000);
    expect(drawnSize(natural, fit, resetZoom(wide, natural, fit)).width).toBe(1000);
    const narrow = { width: 800, height: 900 };
    const f2 = fitScale(narrow, natural)!;
    expect(drawnSize(natural, f2, resetZoom(narrow, natural, f2)).width).toBe(736);
  });

  it("computes nothing for an area without room", () => {
    expect(fitScale({ width: 64, height: 900 }, { width: 10, height: 10 })).toBeNull();
  });

  it("steps by half, to two decimals, between 50 % and 1000 %", () => {
    expect(zoomIn(2.5)).toBe(3);
    expect(zoomIn(9.8)).toBe(10);
    expect(zoomIn(10)).toBe(10);
    expect(zoomOut(0.7)).toBe(0.5);
    expect(zoomOut(1.33)).toBe(0.83);
  });
});
