export const MAX_REFERENCE_IMAGES = 5;
export const REFERENCE_IMAGE_TYPES = ["image/png", "image/jpeg"];

export type ImageRoad = "picker" | "drop";

export interface ImageIntake<T> {
  /** The files to read, in order. */
  take: T[];
  /** The error toast to show, if any. */
  message?: string;
}

/**
 * Which of the offered files fit among the pending reference images, and what to say about the rest.
 * The picker speaks English, the drop road Chinese, and a drop counts only PNG and JPEG files.
 */
export function referenceImageIntake<T extends { type: string }>(
  pendingCount: number,
  offered: readonly T[],
  road: ImageRoad,
  limit = MAX_REFERENCE_IMAGES,
): ImageIntake<T> {
  const files =
    road === "drop" ? offered.filter((f) => REFERENCE_IMAGE_TYPES.includes(f.type)) : [...offered];
  if (files.length === 0) return { take: [] };
  const free = Math.max(0, limit - pendingCount);
  if (free === 0) {
    return {
      take: [],
      message:
        road === "picker"
          ? `已达到 ${limit} 张参考图上限，请先删除一张。`
          : `已达到 ${limit} 张参考图上限，请先删除一张再添加。`,
    };
  }
  if (files.length <= free) return { take: files };
  return {
    take: files.slice(0, free),
    message:
      road === "picker"
        ? `Only ${free} more image${free === 1 ? "" : "s"} will be added to stay within the ${limit}-image limit.`
        : `为不超过 ${limit} 张参考图上限，仅添加 ${free} 张。`,
  };
}

export function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () =>
      typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("unread"));
    reader.onerror = () => reject(reader.error ?? new Error("unread"));
    reader.readAsDataURL(file);
  });
}
