import { useEffect, useRef, useState } from "react";

/**
 * Follows a changing value at most about once per `interval` ms. The first value is taken at once;
 * a change arriving at least one interval after the last taken arrival is taken at once; an earlier
 * one waits one interval from its own arrival unless a newer change replaces it. A taken change
 * remembers its arrival time, not the moment it was taken.
 */
export function useThrottledValue<T>(value: T, interval: number): T {
  const [taken, setTaken] = useState(value);
  const lastArrival = useRef<number | null>(null);
  const pending = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    const arrival = Date.now();
    if (lastArrival.current === null) {
      lastArrival.current = arrival;
      return;
    }
    clearTimeout(pending.current);
    if (arrival - lastArrival.current >= interval) {
      lastArrival.current = arrival;
      setTaken(() => value);
      return;
    }
    pending.current = setTimeout(() => {
      pending.current = undefined;
      lastArrival.current = arrival;
      setTaken(() => value);
    }, interval);
  }, [value, interval]);

  useEffect(() => () => clearTimeout(pending.current), []);

  return taken;
}
