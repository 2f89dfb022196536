import { getToken, PLATFORM_BASE_URL, PlatformError, platformRequest } from "@/shared/account";
import { parseJson, readDetail, readText } from "@/shared/api/http";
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
 * Uploads one picture as the multipart field "file" with the stored bearer token; the form sets
 * its own content type. Resolves with the picture's address; rejects with the service's detail,
 * else "上传失败 HTTP {status}", else the request's own error.
 */
export async function uploadPlatformImage(file: File): Promise<string> {
  const form = new FormData();
  form.append("file", file);
  const token = getToken();
  const response = await fetch(`${PLATFORM_BASE_URL}/api/platform/upload`, {
    method: "POST",
    headers: token ? { Authorization: `Bearer ${token}` } : {},
    body: form,
    credentials: "omit",
  });
  const body = parseJson(await readText(response));
  if (!response.ok) throw new Error(readDetail(body) ?? `上传失败 HTTP ${response.status}`);
  const url = (body as { url?: unknown } | undefined)?.url;
  if (typeof url !== "string" || url === "") throw new Error("上传失败");
  return url;
}
