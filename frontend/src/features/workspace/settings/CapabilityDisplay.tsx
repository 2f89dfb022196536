import { AlertTriangle, CheckCircle2 } from "lucide-react";

/** The answer of the capability probe: null while pending (also for good after a failed probe). */
export function CapabilityDisplay({ screenshotPreview }: { screenshotPreview: boolean | null }) {
  if (screenshotPreview === null) {
    return <p className="text-sm text-zinc-500">正在检查后端能力…</p>;
  }
  if (!screenshotPreview) {
    return (
      <div
        role="alert"
        className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900 dark:border-amber-700 dark:bg-amber-950/40 dark:text-amber-200"
      >
        <p className="flex items-center gap-1.5 font-medium">
          <AlertTriangle className="h-4 w-4" aria-hidden="true" />
          截图预览不可用
        </p>
        <p className="mt-1">
          后端未安装无头浏览器，AI 无法渲染并视觉自检输出结果。请运行
          <code className="mx-1 rounded bg-amber-100 px-1 font-mono text-xs dark:bg-amber-900/60">
            playwright install chromium
          </code>
          后重启后端。
        </p>
      </div>
    );
  }
  return (
    <div className="text-sm">
      <p className="flex items-center gap-1.5 font-medium text-green-700 dark:text-green-400">
        <CheckCircle2 className="h-4 w-4" aria-hidden="true" />
        可用
      </p>
      <p className="mt-1 text-zinc-600 dark:text-zinc-300">
        AI 会在无头浏览器中渲染生成的页面，视觉检查并修复布局问题。
      </p>
    </div>
  );
}
