import { vi } from "vitest";

/**
 * Takes what the code under test writes to `console[method]` for the rest of the test, so that a
 * failure road's expected complaint is asserted by the test instead of printed in the run's output.
 * The spy is restored after the test (restoreMocks).
 */
export function captureConsole(method: "error" | "warn" | "log" = "error") {
  const calls: unknown[][] = [];
  vi.spyOn(console, method).mockImplementation((...args: unknown[]) => {
    calls.push(args);
  });
  return {
    calls,
    /** The first argument of each call: the message. */
    messages: () => calls.map((args) => String(args[0])),
  };
}
