/**
 * Limits of waits in the unit tests. A limit only catches a hang, so it is generous and grows
 * with the test runner's time scale (ORVANE_TIME_SCALE: more on a small or busy machine; 1 when
 * run by hand), never past `cap`. A wait that is met returns at once whatever its limit.
 */
export const TIME_SCALE = Math.max(1, Number(process.env.ORVANE_TIME_SCALE) || 1);

export function scaled(ms: number, cap = 60_000): number {
  return Math.min(ms * TIME_SCALE, Math.max(ms, cap));
}

/** For `vi.waitFor`, whose own default (one second) a loaded machine's crypto or imports outlast. */
export const WAIT = { timeout: scaled(10_000) };
