import { useEffect } from "react";
import { modelDisplayName } from "../settings/models";
import { useProjectStore } from "../stores/projectStore";
import type { Commit, Variant } from "../types";
import { BusyDots } from "./BusyDots";
import { VariantThumbnail } from "./VariantThumbnail";
import { altDigitTarget, tileBadge } from "./variantRules";

const DOT: Record<Variant["status"], string> = {
  generating: "bg-zinc-400",
  complete: "bg-green-500",
  error: "bg-red-500",
};

/** The head version's options as tiles; picking one makes it the option the page works on. */
export function VariantStrip() {
  const head = useProjectStore((s) => (s.head ? s.commits[s.head] : undefined));
  const inputMode = useProjectStore((s) => s.inputMode);
  const select = useProjectStore((s) => s.updateSelectedVariantIndex);
  const choosable = head && head.variants.length > 0 && !head.isCommitted;

  useEffect(() => {
    if (!head || !choosable) return;
    const onKey = (event: KeyboardEvent) => {
      const index = altDigitTarget(event, head);
      if (index === null) return;
      event.preventDefault();
      if (index !== head.selectedVariantIndex) select(head.hash, index);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [head, choosable, select]);

  if (!head) return null;
  if (!choosable) return <div className="h-2" />;
  return (
    <div
      role="group"
      aria-label="方案"
      className={`grid gap-2 ${head.variants.length > 1 ? "grid-cols-2" : "grid-cols-1"}`}
    >
      {head.variants.map((variant, index) => (
        <Tile
          key={index}
          commit={head}
          variant={variant}
          index={index}
          inputMode={inputMode}
          onSelect={() => index !== head.selectedVariantIndex && select(head.hash, index)}
        />
      ))}
    </div>
  );
}

function Tile({
  commit,
  variant,
  index,
  inputMode,
  onSelect,
}: {
  commit: Commit;
  variant: Variant;
  index: number;
  inputMode: Parameters<typeof tileBadge>[2];
  onSelect: () => void;
}) {
  const selected = index === commit.selectedVariantIndex;
  const badge = tileBadge(variant, commit, inputMode);
  // The live "Working" sign sits beside the button, not in it: a button's content is not announced.
  return (
    <div
      className={`relative overflow-hidden rounded-lg bg-white dark:bg-zinc-900 ${
        selected ? "ring-2 ring-blue-500" : "ring-1 ring-zinc-200 hover:ring-zinc-400 dark:ring-zinc-700"
      }`}
    >
      <button
        type="button"
        aria-pressed={selected}
        data-status={variant.status}
        title={variant.model ? modelDisplayName(variant.model) : undefined}
        onClick={onSelect}
        className="block w-full text-left"
      >
        <VariantThumbnail
          code={variant.code}
          isSelected={selected}
          growing={variant.status === "generating"}
        />
        {badge && (
          <span
            className={`absolute right-1 top-1 rounded px-1 text-[10px] font-bold text-white ${
              badge.tone === "fast" ? "bg-sky-700" : "bg-amber-700"
            }`}
          >
            {badge.text}
          </span>
        )}
        <span className="flex items-center gap-1.5 border-t border-zinc-100 px-2 py-1 text-xs text-zinc-700 dark:border-zinc-800 dark:text-zinc-200">
          <span aria-hidden className={`h-2 w-2 rounded-full ${DOT[variant.status]}`} />
          <span>方案 {index + 1}</span>
          {index < 9 && <span className="font-mono text-zinc-500 dark:text-zinc-400">(⌥{index + 1})</span>}
        </span>
      </button>
      {variant.status === "generating" && (
        <span className="pointer-events-none absolute bottom-1.5 right-2">
          <BusyDots label="Working" />
        </span>
      )}
    </div>
  );
}
