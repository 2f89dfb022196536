/**
 * Reads a file as a data URL. When the browser could not type the data, the file's own MIME type
 * (or "video/quicktime" for a ".mov") is put in, so the backend knows what it got.
 */
export function readFileAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const result = reader.result;
      if (typeof result !== "string") {
        reject(new Error("FileReader did not return a result."));
        return;
      }
      resolve(repairType(result, file));
    };
    reader.onerror = () => reject(reader.error ?? new Error("FileReader encountered an error."));
    reader.readAsDataURL(file);
  });
}

const OCTET_STREAM = "data:application/octet-stream";

function repairType(dataUrl: string, file: File): string {
  if (!dataUrl.startsWith(OCTET_STREAM)) return dataUrl;
  const better = file.type || (/\.mov$/i.test(file.name) ? "video/quicktime" : "");
  return better ? "data:" + better + dataUrl.slice(OCTET_STREAM.length) : dataUrl;
}
