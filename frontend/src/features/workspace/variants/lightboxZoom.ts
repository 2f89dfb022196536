export const ZOOM_MIN = 0.5;
export const ZOOM_MAX = 10;
const ROOM = 64;

export interface Size {
  width: number;
  height: number;
}

/** The scale that fits the image in the area with 32 px around it, never enlarging it. */
export function fitScale(area: Size, natural: Size): number | null {
  const w = area.width - ROOM;
  const h = area.height - ROOM;
  if (w <= 0 || h <= 0 || natural.width <= 0 || natural.height <= 0) return null;
  return Math.min(w / natural.width, h / natural.height, 1);
}

/** The first zoom: 1,000 px wide, or the area's width when that is less, even when it enlarges. */
export function resetZoom(area: Size, natural: Size, fit: number): number {
  const wanted = Math.min(1000 / natural.width, (area.width - ROOM) / natural.width) / fit;
  return clampZoom(wanted);
}

export function clampZoom(z: number): number {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z));
}

export const zoomIn = (z: number) => Math.min(ZOOM_MAX, Math.round((z + 0.5) * 100) / 100);
export const zoomOut = (z: number) => Math.max(ZOOM_MIN, Math.round((z - 0.5) * 100) / 100);

export function drawnSize(natural: Size, fit: number, zoom: number): Size {
  return {
    width: Math.max(1, Math.round(natural.width * fit * zoom)),
    height: Math.max(1, Math.round(natural.height * fit * zoom)),
  };
}
