import { PlatformError, platformRequest } from "@/shared/account";
import type { PlatformConfig } from "../config";

export type SaveOutcome = "saved" | "refused" | "unreachable";

/** Publishes the configuration as it stands; the service accepts it only from an operator. */
export async function savePlatformConfig(config: PlatformConfig): Promise<SaveOutcome> {
  try {
    await platformRequest("PUT", "/api/platform/config", { config });
    return "saved";
  } catch (error) {
    return error instanceof PlatformError ? "refused" : "unreachable";
  }
}

/**
 * Uploads one picture as the multipart field "file" with the stored bearer token. Resolves with the
 * picture's address; rejects with the service's detail, else "上传失败 HTTP {status}", else the
 * request's own error.
 */
export async function uploadPlatformImage(file: File): Promise<string> {
  const form = new FormData();
  form.append("file", file);
  const body = await platformRequest<{ url?: unknown } | undefined>("POST", "/api/platform/upload", form, {
    fallbackMessage: (status) => `上传失败 HTTP ${status}`,
  });
  const url = body?.url;
  if (typeof url !== "string" || url === "") throw new Error("上传失败");
  return url;
}
