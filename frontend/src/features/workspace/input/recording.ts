import { repairMp4 } from "./mp4/repairMp4";
import { makeSeekable } from "./webm/makeSeekable";

export const RecordingType = { WEBM: "video/webm", MP4: "video/mp4" } as const;
export type RecordingType = (typeof RecordingType)[keyof typeof RecordingType];

/**
 * WebM where the webview can record it; else MP4 (WebKitGTK records only MP4). Everything after
 * the recorder (the player, the rewrite, the data URL) follows the type chosen here.
 */
export function recordingType(isTypeSupported: (type: string) => boolean): RecordingType {
  return isTypeSupported(RecordingType.WEBM) ? RecordingType.WEBM : RecordingType.MP4;
}

/**
 * The joined recording made playable: WebM gets a seekable head (its media bytes are passed
 * through, not copied), MP4 is repaired. Bytes that cannot be read as either fail.
 */
export async function makeRecordingSeekable(recording: Blob, type: RecordingType): Promise<Blob> {
  const bytes = new Uint8Array(await recording.arrayBuffer());
  if (type === RecordingType.MP4) return new Blob([repairMp4(bytes).bytes as BlobPart], { type });
  const { head, media } = makeSeekable(bytes);
  return new Blob([head as BlobPart, ...(media as BlobPart[])], { type });
}

export function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      if (typeof reader.result === "string" && reader.result !== "") resolve(reader.result);
      else reject(new Error("FileReader did not return a result."));
    };
    reader.onerror = () => reject(new Error("FileReader encountered an error."));
    reader.readAsDataURL(blob);
  });
}
