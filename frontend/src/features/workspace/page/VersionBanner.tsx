interface VersionBannerProps {
  number: number;
  total: number;
  onShowAll: () => void;
  onLatest: () => void;
}

/** Shown while an older version is the head. */
export function VersionBanner({ number, total, onShowAll, onLatest }: VersionBannerProps) {
  return (
    <div className="flex shrink-0 items-center gap-2 border-b border-violet-200 bg-violet-50 px-3 py-2 text-sm dark:border-violet-900 dark:bg-violet-950/40">
      <span className="min-w-0 flex-1 truncate font-bold text-violet-700 dark:text-violet-300">
        正在查看第 {number} / {total} 版
      </span>
      <button
        type="button"
        className="shrink-0 text-xs text-zinc-600 hover:underline dark:text-zinc-300"
        onClick={onShowAll}
      >
        全部版本
      </button>
      <button
        type="button"
        className="shrink-0 text-xs font-medium text-violet-700 hover:underline dark:text-violet-300"
        onClick={onLatest}
      >
        返回最新
      </button>
    </div>
  );
}
