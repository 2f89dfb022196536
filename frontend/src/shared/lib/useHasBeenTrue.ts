import { useRef } from "react";

/** True from the first render where `value` is true on: a lazy dialog mounts when first opened, then stays. */
export function useHasBeenTrue(value: boolean): boolean {
  const seen = useRef(false);
  if (value) seen.current = true;
  return seen.current;
}
