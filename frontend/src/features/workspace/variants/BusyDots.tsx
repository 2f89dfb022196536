import "./variants.css";
import { useSharedBeat } from "./useSharedBeat";

/** Three violet dots bouncing in turn: the in-progress sign of the strip and the timeline. */
export function BusyDots({ label }: { label?: string }) {
  const beat = useSharedBeat<HTMLSpanElement>();
  return (
    <span
      ref={beat}
      className="inline-flex items-center gap-0.5"
      {...(label
        ? { role: "status", "aria-live": "polite" as const, "aria-label": label }
        : { "aria-hidden": true })}
    >
      {[0, 150, 300].map((delay) => (
        <span
          key={delay}
          className="busy-dot h-1.5 w-1.5 rounded-full bg-violet-500"
          style={{ animationDelay: `${delay}ms` }}
        />
      ))}
    </span>
  );
}
