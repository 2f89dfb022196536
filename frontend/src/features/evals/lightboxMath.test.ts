import { describe, expect, it } from "vitest";
import { doubleClick, fitScale, fitted, keyView, wheelFactor, zoomAt } from "./lightboxMath";

const viewer = { width: 1000, height: 800 };

describe("the picture viewer's geometry", () => {
  it.each([
    ["a large wide picture by its width", { width: 2000, height: 500 }, 0.46],
    ["a large tall picture by its height", { width: 500, height: 2000 }, 0.34],
    ["a small picture at its own size", { width: 100, height: 100 }, 1],
  ])("fits %s", (_, picture, fit) => expect(fitScale(viewer, picture)).toBeCloseTo(fit, 10));

  it("keeps the point under the pointer in place while zooming", () => {
    const before = { scale: 0.5, x: 30, y: -20 };
    const at = { x: 200, y: 100 };
    const after = zoomAt(before, 2, 0.5, at);
    const pictureAt = (v: typeof before) => [(at.x - v.x) / v.scale, (at.y - v.y) / v.scale];
    expect(after.scale).toBe(1);
    expect(pictureAt(after)[0]).toBeCloseTo(pictureAt(before)[0], 10);
    expect(pictureAt(after)[1]).toBeCloseTo(pictureAt(before)[1], 10);
  });

  it("stays between a fifth of the fit and 16 times", () => {
    expect(zoomAt(fitted(0.5), 0.01, 0.5).scale).toBe(0.1);
    expect(zoomAt(fitted(0.5), 1000, 0.5).scale).toBe(16);
    expect(wheelFactor(-100)).toBeCloseTo(Math.exp(0.18), 10);
  });

  it.each([
    ["+", 0.65],
    ["=", 0.65],
    ["-", 0.5 / 1.3],
    ["_", 0.5 / 1.3],
    ["1", 1],
  ])("key %s scales to %f", (key, scale) => {
    expect(keyView(key, fitted(0.5), 0.5)?.scale).toBeCloseTo(scale, 10);
  });

  it("fits again by 0 and f, and by a double click when well zoomed in; else zooms to three times the fit", () => {
    const zoomed = { scale: 4, x: 50, y: 50 };
    expect(keyView("0", zoomed, 0.5)).toEqual(fitted(0.5));
    expect(keyView("f", zoomed, 0.5)).toEqual(fitted(0.5));
    expect(keyView("x", zoomed, 0.5)).toBeUndefined();
    expect(doubleClick(zoomed, 0.5, { x: 10, y: 10 })).toEqual(fitted(0.5));
    const zoomedIn = doubleClick({ scale: 0.7, x: 0, y: 0 }, 0.5, { x: 100, y: 0 });
    expect(zoomedIn.scale).toBeCloseTo(1.5, 10);
    // The picture's point under the pointer (100 px right of the centre) stays there.
    expect((100 - zoomedIn.x) / zoomedIn.scale).toBeCloseTo(100 / 0.7, 10);
  });
});
