import { ChevronLeft, ChevronRight } from "lucide-react";
import { useProjectStore } from "../stores/projectStore";

/** Steps the head through the versions in creation order; the label opens the versions list. */
export function VersionStepper({ onOpenVersions }: { onOpenVersions: () => void }) {
  const commits = useProjectStore((s) => s.commits);
  const head = useProjectStore((s) => s.head);
  const setHead = useProjectStore((s) => s.setHead);
  const versions = Object.values(commits).sort((a, b) => a.dateCreated - b.dateCreated);
  if (versions.length === 0) return null;
  const p = versions.findIndex((c) => c.hash === head);
  const last = versions.length - 1;
  const step = (to: number) => {
    const target = versions[to];
    if (target) setHead(target.hash);
  };
  const button = "rounded p-1 hover:bg-zinc-100 disabled:opacity-40 dark:hover:bg-zinc-800";
  return (
    <div className="hidden items-center gap-1 md:flex" data-testid="version-stepper">
      <button
        type="button"
        className={button}
        aria-label="上一版本"
        title="上一版本"
        disabled={p <= 0}
        onClick={() => step(p - 1)}
      >
        <ChevronLeft size={16} aria-hidden />
      </button>
      <button
        type="button"
        className="flex items-center gap-1 rounded px-2 py-0.5 text-sm hover:bg-zinc-100 dark:hover:bg-zinc-800"
        title="查看全部版本"
        onClick={onOpenVersions}
      >
        版本 {p + 1}
        {p === last && (
          <span className="rounded bg-violet-100 px-1 text-xs text-violet-700 dark:bg-violet-900 dark:text-violet-200">
            最新
          </span>
        )}
      </button>
      <button
        type="button"
        className={button}
        aria-label="下一版本"
        title="下一版本"
        disabled={p === -1 || p >= last}
        onClick={() => step(p + 1)}
      >
        <ChevronRight size={16} aria-hidden />
      </button>
    </div>
  );
}
