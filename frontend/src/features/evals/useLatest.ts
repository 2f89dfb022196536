import { useMemo, useRef } from "react";

/**
 * Tags each request for one slot of a page (the open report, run or session) so that an answer
 * arriving after the user moved on is dropped instead of shown under the wrong heading.
 */
export function useLatestRequest() {
  const seq = useRef(0);
  return useMemo(
    () => ({
      begin(): () => boolean {
        const mine = ++seq.current;
        return () => seq.current === mine;
      },
      cancel() {
        seq.current += 1;
      },
    }),
    [],
  );
}
