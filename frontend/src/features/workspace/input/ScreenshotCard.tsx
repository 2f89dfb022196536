import { Plus, X } from "lucide-react";
import { MAX_SCREENSHOTS } from "./constants";
import type { UploadEntry } from "./useUploadFiles";
import { useUploadDropzone } from "./useUploadDropzone";

interface ScreenshotCardProps {
  entries: readonly UploadEntry[];
  shownIndex: number;
  onShow: (index: number) => void;
  onRemove: (index: number) => void;
  onClear: () => void;
  onFiles: (files: File[]) => void;
}

/** The picked screenshots: one large, thumbnails to switch and remove, more by drop or the add tile. */
export function ScreenshotCard({
  entries,
  shownIndex,
  onShow,
  onRemove,
  onClear,
  onFiles,
}: ScreenshotCardProps) {
  const { getRootProps, getInputProps, open, isDragActive } = useUploadDropzone(onFiles);
  const count = entries.length;
  const full = count >= MAX_SCREENSHOTS;
  const shown = entries[shownIndex] ?? entries[0];
  return (
    <div
      {...getRootProps({
        className:
          "relative flex flex-col gap-3 rounded-xl border border-zinc-200 bg-white p-4 outline-none dark:border-zinc-800 dark:bg-zinc-900",
      })}
      data-testid="screenshot-card"
    >
      <input {...getInputProps({ "aria-label": "添加截图" })} />
      <div className="flex items-center justify-between">
        <h3 className="text-sm font-medium text-zinc-800 dark:text-zinc-100">
          已上传截图（{count}/{MAX_SCREENSHOTS}）
        </h3>
        <button
          type="button"
          onClick={onClear}
          className="text-xs text-zinc-500 hover:text-red-600 dark:text-zinc-400"
        >
          清空全部
        </button>
      </div>
      <p className="text-xs text-zinc-500 dark:text-zinc-400">
        {full ? "已达上限" : `还可添加 ${MAX_SCREENSHOTS - count} 张`}
      </p>
      <div className="flex h-[280px] items-center justify-center overflow-hidden rounded-md bg-zinc-100 dark:bg-zinc-950">
        {shown && (
          <img
            src={shown.previewUrl}
            alt={`截图 ${shownIndex + 1}`}
            className="max-h-full max-w-full object-contain"
          />
        )}
      </div>
      <div className="flex flex-wrap items-center gap-2">
        {entries.map((entry, i) => (
          <div key={entry.previewUrl} className="group relative h-14 w-14">
            <button
              type="button"
              aria-label={`查看截图 ${i + 1}`}
              aria-pressed={i === shownIndex}
              onClick={() => onShow(i)}
              className={`h-14 w-14 overflow-hidden rounded-md border border-zinc-200 dark:border-zinc-700 ${
                i === shownIndex ? "ring-2 ring-violet-500" : ""
              }`}
            >
              <img src={entry.previewUrl} alt="" className="h-full w-full object-cover" />
            </button>
            <button
              type="button"
              aria-label={`删除截图 ${i + 1}`}
              onClick={() => onRemove(i)}
              className="absolute -right-1.5 -top-1.5 hidden h-5 w-5 items-center justify-center rounded-full bg-zinc-800 text-white group-hover:flex dark:bg-zinc-200 dark:text-zinc-900"
            >
              <X className="h-3 w-3" />
            </button>
          </div>
        ))}
        <button
          type="button"
          aria-label="添加截图"
          disabled={full}
          onClick={open}
          className="flex h-14 w-14 items-center justify-center rounded-md border-2 border-dashed border-zinc-300 text-zinc-400 hover:border-violet-400 disabled:opacity-40 dark:border-zinc-700"
        >
          <Plus className="h-5 w-5" />
        </button>
      </div>
      <p className="text-xs text-zinc-400 dark:text-zinc-500">拖放图片可继续添加</p>
      {isDragActive && (
        <div className="absolute inset-0 flex items-center justify-center rounded-xl bg-violet-600/10 text-sm font-medium text-violet-700 dark:text-violet-300">
          松手添加
        </div>
      )}
    </div>
  );
}
