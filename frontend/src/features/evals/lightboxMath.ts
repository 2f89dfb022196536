/**
 * The picture viewer's geometry. The picture is drawn with its centre at the viewer's centre moved
 * by `x`, `y` and scaled by `scale`; points are given relative to the viewer's centre.
 */
export interface Size {
  width: number;
  height: number;
}

export interface ViewState {
  scale: number;
  x: number;
  y: number;
}

export const MAX_SCALE = 16;
export const STEP = 1.3;
export const WHEEL_RATE = -0.0018;

export function fitScale(viewer: Size, picture: Size): number {
  if (picture.width <= 0 || picture.height <= 0) return 1;
  return Math.min((0.92 * viewer.width) / picture.width, (0.85 * viewer.height) / picture.height, 1);
}

export const fitted = (fit: number): ViewState => ({ scale: fit, x: 0, y: 0 });

/** Scales by `factor` keeping the picture's point under `at` in place, within 0.2 × fit and 16. */
export function zoomAt(view: ViewState, factor: number, fit: number, at = { x: 0, y: 0 }): ViewState {
  const scale = Math.min(MAX_SCALE, Math.max(0.2 * fit, view.scale * factor));
  const k = scale / view.scale;
  return { scale, x: at.x - (at.x - view.x) * k, y: at.y - (at.y - view.y) * k };
}

export const wheelFactor = (deltaY: number) => Math.exp(WHEEL_RATE * deltaY);

/** A double click: back to the fit when well zoomed in, else three times the fit at the pointer. */
export function doubleClick(view: ViewState, fit: number, at: { x: number; y: number }): ViewState {
  if (view.scale > 1.4 * fit) return fitted(fit);
  return zoomAt(view, (3 * fit) / view.scale, fit, at);
}

/** The view after a key, or undefined when the key does not change it. */
export function keyView(key: string, view: ViewState, fit: number): ViewState | undefined {
  switch (key) {
    case "+":
    case "=":
      return zoomAt(view, STEP, fit);
    case "-":
    case "_":
      return zoomAt(view, 1 / STEP, fit);
    case "0":
    case "f":
      return fitted(fit);
    case "1":
      return zoomAt(view, 1 / view.scale, fit);
  }
  return undefined;
}
