import { MousePointerClick, X } from "lucide-react";
import { useAppStore } from "../stores/appStore";

/** The toolbar's switch into and out of select mode. */
export function SelectEditToggle() {
  const on = useAppStore((s) => s.inSelectAndEditMode);
  const toggle = useAppStore((s) => s.toggleInSelectAndEditMode);
  return (
    <button
      type="button"
      aria-pressed={on}
      title={on ? "Exit selection mode" : "Select an element in the preview to target your edit"}
      onClick={toggle}
      className={
        on
          ? "flex items-center gap-1 rounded bg-violet-600 px-2 py-1 text-sm text-white"
          : "flex items-center gap-1 rounded border border-zinc-300 px-2 py-1 text-sm dark:border-zinc-700"
      }
    >
      {on ? <X size={14} aria-hidden /> : <MousePointerClick size={14} aria-hidden />}
      {on ? "Exit select mode" : "Select & edit"}
    </button>
  );
}
