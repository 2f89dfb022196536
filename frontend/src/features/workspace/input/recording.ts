/** The joined recording with a seekable head; the media bytes are passed through, not copied. */
export async function makeRecordingSeekable(recording: Blob): Promise<Blob> {
  // The container code is fetched with the first finished recording.
  const [{ makeSeekable }, buffer] = await Promise.all([
    import("./webm/makeSeekable"),
    recording.arrayBuffer(),
  ]);
  const bytes = new Uint8Array(buffer);
  const { head, media } = makeSeekable(bytes);
  return new Blob([head as BlobPart, media as BlobPart], { type: recording.type });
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
