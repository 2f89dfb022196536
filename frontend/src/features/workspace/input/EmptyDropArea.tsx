import { Upload } from "lucide-react";
import { MAX_SCREENSHOTS } from "./constants";
import { useUploadDropzone } from "./useUploadDropzone";

/** The empty upload tab's drop area: a drop, "浏览文件", or Enter/Space while focused opens the picker. */
export function EmptyDropArea({ onFiles }: { onFiles: (files: File[]) => void }) {
  const { getRootProps, getInputProps, open, isFocused, isDragAccept, isDragReject } =
    useUploadDropzone(onFiles);
  const border = isDragReject
    ? "border-red-500"
    : isDragAccept
      ? "border-green-500"
      : isFocused
        ? "border-blue-500"
        : "border-zinc-300 dark:border-zinc-700";
  return (
    <div
      {...getRootProps({
        "aria-label": "上传截图或视频",
        className: `flex min-h-[320px] flex-col items-center justify-center gap-3 rounded-xl border-2 border-dashed ${border} bg-zinc-50 p-6 text-center outline-none dark:bg-zinc-900/60`,
      })}
      data-testid="upload-drop-area"
    >
      <input {...getInputProps({ "aria-label": "选择截图或视频" })} />
      <Upload className="h-8 w-8 text-zinc-400 dark:text-zinc-500" aria-hidden="true" />
      <p className="text-sm font-medium text-zinc-700 dark:text-zinc-200">
        拖入最多 {MAX_SCREENSHOTS} 张截图，或单个视频
      </p>
      <p className="text-xs text-zinc-500 dark:text-zinc-400">
        支持 PNG、JPG、MP4、MOV、WebM（单个 ≤20MB，视频 ≤30 秒）
      </p>
      <button
        type="button"
        onClick={(e) => {
          e.stopPropagation();
          open();
        }}
        className="text-sm text-violet-600 hover:underline dark:text-violet-400"
      >
        浏览文件
      </button>
    </div>
  );
}
