import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useThrottledValue } from "./useThrottledValue";

beforeEach(() => vi.useFakeTimers({ now: 0 }));
afterEach(() => vi.useRealTimers());

/**
 * Feeds `changes` ([time, value], times in steps of 10 ms) to the hook, and returns [time, value]
 * for every value it shows, seen after each 10 ms step.
 */
function play(changes: Array<[number, string]>, until: number, interval = 200) {
  const { rerender, result } = renderHook(({ value }) => useThrottledValue(value, interval), {
    initialProps: { value: changes[0][1] },
  });
  const shown: Array<[number, string]> = [[0, result.current]];
  for (let t = 10; t <= until; t += 10) {
    act(() => vi.advanceTimersByTime(10));
    for (const [time, value] of changes) if (time === t) rerender({ value });
    if (shown.at(-1)?.[1] !== result.current) shown.push([t, result.current]);
  }
  return shown;
}

describe("useThrottledValue", () => {
  it("takes a steady stream at the first change 200 ms after the last taken one, and the last change 200 ms after it came", () => {
    const changes: Array<[number, string]> = [];
    for (let t = 0; t <= 1000; t += 50) changes.push([t, `v${t}`]);
    changes.push([1030, "last"]);
    expect(play(changes, 2000)).toEqual([
      [0, "v0"],
      [200, "v200"],
      [400, "v400"],
      [600, "v600"],
      [800, "v800"],
      [1000, "v1000"],
      [1230, "last"],
    ]);
  });

  it.each([
    [
      "a change 250 ms after the last taken one is taken at once",
      [
        [0, "a"],
        [250, "b"],
      ],
      [
        [0, "a"],
        [250, "b"],
      ],
    ],
    [
      "a pending change remembers its arrival, so the next one is judged against it",
      [
        [0, "a"],
        [100, "b"],
        [310, "c"],
      ],
      [
        [0, "a"],
        [300, "b"],
        [310, "c"],
      ],
    ],
    [
      "a newer change cancels the pending one",
      [
        [0, "a"],
        [50, "b"],
        [120, "c"],
      ],
      [
        [0, "a"],
        [320, "c"],
      ],
    ],
  ] as Array<[string, Array<[number, string]>, Array<[number, string]>]>)(
    "%s",
    (_name, changes, expected) => {
      expect(play(changes, 2000)).toEqual(expected);
    },
  );

  it("drops the pending change when the component goes", () => {
    const { rerender, unmount, result } = renderHook(({ value }) => useThrottledValue(value, 200), {
      initialProps: { value: "a" },
    });
    act(() => vi.advanceTimersByTime(50));
    rerender({ value: "b" });
    unmount();
    expect(() => act(() => vi.advanceTimersByTime(500))).not.toThrow();
    expect(result.current).toBe("a");
    expect(vi.getTimerCount()).toBe(0);
  });
});
