import { backendRequest } from "@/shared/api/backend";

/**
 * Has the generation backend capture a web page. The answer's `url` is the captured image, used as
 * an uploaded screenshot's data URL would be.
 */
export async function captureScreenshot(url: string, apiKey: string): Promise<string> {
  const answer = await backendRequest<unknown>("/api/screenshot", { method: "POST", body: { url, apiKey } });
  const image = answer !== null && typeof answer === "object" ? (answer as { url?: unknown }).url : undefined;
  if (typeof image !== "string" || image === "") throw new Error("The screenshot answer has no image url");
  return image;
}
