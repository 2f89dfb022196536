import { vi } from "vitest";

/**
 * The toast module as tests see it: `vi.mock("react-hot-toast", () => import("@/test/toastMock"))`.
 * Each test file gets its own spies; `toasts()` lists what was shown, by kind.
 */
const toast = { success: vi.fn(), error: vi.fn() };
export default toast;

export function toasts() {
  return {
    success: toast.success.mock.calls.map((c: unknown[]) => c[0]),
    error: toast.error.mock.calls.map((c: unknown[]) => c[0]),
  };
}
