/** The time limit of platform calls; free of imports, so the browser tests can read it too. */

/**
 * How long one platform call may take before it counts as failed. The service answers in
 * milliseconds on loopback; its slowest work (an SMS handed to its provider, a data export, a 2 MB
 * picture) takes seconds. 20 s is several times that, and short enough that a user looking at
 * "登录中..." gets the dialog back before giving up on the program.
 */
export const PLATFORM_REQUEST_TIMEOUT_MS = 20_000;

export const PLATFORM_TIMEOUT_MESSAGE = "平台服务无响应，请稍后重试";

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
