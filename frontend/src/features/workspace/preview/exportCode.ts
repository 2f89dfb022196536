import toast from "react-hot-toast";
import { backendFetch, BackendError } from "@/shared/api/backend";
import { DEFAULT_EXPORT_FILE_NAME } from "./constants";
import { pinBabelStandalone } from "./pinBabelStandalone";

/** The export call's body: the code as generated (unpinned) and the page it was exported from. */
export interface ExportRequest {
  code: string;
  baseUrl: string;
}

export const EXPORT_FALLBACK_TOAST = "导出 zip 失败，已改为保存 index.html";

/**
 * The name after the first "filename=" and an optional double quote, up to the next double quote or
 * the end of the header.
 */
export function fileNameFromDisposition(header: string | null): string {
  const match = header ? /filename\s*=\s*"?([^"]*)/i.exec(header) : null;
  return match && match[1] !== "" ? match[1] : DEFAULT_EXPORT_FILE_NAME;
}

/** Hands a blob to the webview's download under the given name. */
export function saveBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(url);
}

async function requestZip(code: string): Promise<{ blob: Blob; fileName: string }> {
  const body: ExportRequest = { code, baseUrl: window.location.href };
  let response: Response;
  try {
    response = await backendFetch("/api/export", { method: "POST", body });
  } catch (error) {
    if (error instanceof BackendError && error.status !== undefined) {
      throw new BackendError(`Export failed with status ${error.status}`, error.status);
    }
    throw error;
  }
  const blob = await response.blob();
  return { blob, fileName: fileNameFromDisposition(response.headers.get("Content-Disposition")) };
}

/**
 * The code as a zip from the backend; on any failure the pinned code as "index.html", and the user
 * is told the zip did not come.
 */
export async function exportCode(code: string): Promise<void> {
  try {
    const { blob, fileName } = await requestZip(code);
    saveBlob(blob, fileName);
  } catch (error) {
    console.warn("Falling back to downloading index.html", error);
    saveBlob(new Blob([pinBabelStandalone(code)], { type: "text/html" }), "index.html");
    toast.error(EXPORT_FALLBACK_TOAST);
  }
}
