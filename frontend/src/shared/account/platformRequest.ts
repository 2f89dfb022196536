import { HttpError, parseJson, readDetail, sendJson } from "@/shared/api/http";
import { getToken } from "./AuthSession";

export const PLATFORM_BASE_URL = "http://127.0.0.1:7002";

/**
 * How long one platform call may take before it counts as failed. The service answers in
 * milliseconds on loopback; its slowest work (an SMS handed to its provider, a data export, a 2 MB
 * picture) takes seconds. 20 s is several times that, and short enough that a user looking at
 * "登录中..." gets the dialog back before giving up on the program.
 */
export const PLATFORM_REQUEST_TIMEOUT_MS = 20_000;

export const PLATFORM_TIMEOUT_MESSAGE = "平台服务无响应，请稍后重试";

/** The failure of a platform request; `message` is the text the screens show. */
export class PlatformError extends HttpError {
  constructor(message: string, status?: number) {
    super(message, status);
    this.name = "PlatformError";
  }
}

/** A call the service never finished: it fails like an unreachable service, not as a refusal. */
export class PlatformTimeoutError extends Error {
  constructor() {
    super(PLATFORM_TIMEOUT_MESSAGE);
    this.name = "PlatformTimeoutError";
  }
}

/**
 * Runs one exchange with the service under the time limit: past it the exchange is aborted (the
 * connection goes) and the call fails with a PlatformTimeoutError, whatever stage it was in.
 */
export function withPlatformTimeLimit<T>(exchange: (signal: AbortSignal) => Promise<T>): Promise<T> {
  const controller = new AbortController();
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => {
      reject(new PlatformTimeoutError());
      controller.abort();
    }, PLATFORM_REQUEST_TIMEOUT_MS);
    exchange(controller.signal)
      .then(resolve, reject)
      .finally(() => clearTimeout(timer));
  });
}

export type HttpMethod = "GET" | "POST" | "PUT";

export interface PlatformRequestOptions {
  /** The message of a refusal whose body has no `detail`; by default "HTTP {status}". */
  fallbackMessage?: (status: number) => string;
}

/**
 * One request to the platform service. Resolves with the parsed JSON body, or undefined when the
 * answer has none; rejects with a PlatformError carrying the service's `detail` or "HTTP {status}".
 * Network failures reject with the webview's own error, a service that does not finish in time with
 * a PlatformTimeoutError. A `FormData` body goes as its multipart form, which sets its own content
 * type; any other body as JSON.
 */
export function platformRequest<T = unknown>(
  method: HttpMethod,
  path: string,
  body?: unknown,
  options: PlatformRequestOptions = {},
): Promise<T> {
  const headers: Record<string, string> =
    body instanceof FormData ? {} : { "Content-Type": "application/json" };
  const token = getToken();
  if (token) headers.Authorization = `Bearer ${token}`;

  return withPlatformTimeLimit(async (signal) => {
    const response = await sendJson(PLATFORM_BASE_URL + path, {
      method,
      headers,
      body,
      credentials: "omit",
      signal,
    });
    const parsed = parseJson(await response.text());
    if (!response.ok) {
      const fallback = options.fallbackMessage?.(response.status) ?? `HTTP ${response.status}`;
      throw new PlatformError(readDetail(parsed) ?? fallback, response.status);
    }
    return parsed as T;
  });
}
