import { RotateCw } from "lucide-react";
import { useState } from "react";
import { SLOW_MODELS } from "../settings/models";
import type { AppState, Commit, Variant } from "../types";
import { BusyDots } from "./BusyDots";
import { formatSpan } from "./agentEvents";
import { clippedError, isFinished, optionStart } from "./variantRules";
import { useClock } from "./useClock";

/** What every block reads: the head version, its selected option and where the page stands. */
export interface ActivityContext {
  head: Commit;
  variant: Variant;
  appState: AppState;
  isLatest: boolean;
}

export function WorkingIndicator({ head, variant, appState, isLatest }: ActivityContext) {
  const coding = appState === "CODING";
  const now = useClock(coding);
  if (!coding || variant.agentEvents.length > 0 || !isLatest) return null;
  const start = optionStart(variant, head);
  const elapsed = Number.isFinite(start) ? String(Math.max(1, Math.round((now - start) / 1000))) : "--";
  return (
    <div className="working-box flex items-center justify-between rounded-lg px-3 py-2 text-sm text-violet-800 dark:text-violet-200">
      <span className="flex items-center gap-2">
        <BusyDots />
        生成中…
      </span>
      <span className="tabular-nums">已用时 {elapsed}秒</span>
    </div>
  );
}

export function SlowModelWarning({ head, variant, appState, isLatest }: ActivityContext) {
  const shown =
    head.type === "ai_create" &&
    appState === "CODING" &&
    isLatest &&
    !isFinished(variant) &&
    variant.model !== undefined &&
    SLOW_MODELS.has(variant.model);
  if (!shown) return null;
  return (
    <p className="rounded-lg bg-amber-50 px-3 py-2 text-xs text-amber-800 dark:bg-amber-950 dark:text-amber-200">
      高质量慢速模型。部分图片/视频可能需要 5-10 分钟。
    </p>
  );
}

export function RetryRow({
  head,
  variant,
  appState,
  isLatest,
  onRetry,
}: ActivityContext & { onRetry: () => void }) {
  const kind = head.type === "ai_create" || head.type === "ai_edit";
  if (!kind || !(appState === "CODE_READY" || (isLatest && isFinished(variant)))) return null;
  const total = isFinished(variant) ? formatSpan(optionStart(variant, head), variant.completedAt) : "";
  return (
    <div className="flex items-center justify-end gap-3">
      <span className="text-xs tabular-nums text-zinc-500 dark:text-zinc-400">{total}</span>
      <button
        type="button"
        onClick={onRetry}
        className="inline-flex items-center gap-1 rounded-md border border-zinc-300 px-2 py-1 text-xs text-zinc-700 hover:bg-zinc-50 dark:border-zinc-700 dark:text-zinc-200 dark:hover:bg-zinc-800"
      >
        <RotateCw size={12} aria-hidden />
        重试
      </button>
    </div>
  );
}

export function CancelButton({ variant, appState, onCancel }: ActivityContext & { onCancel: () => void }) {
  if (appState !== "CODING" || variant.status === "complete") return null;
  return (
    <button
      type="button"
      onClick={onCancel}
      className="w-full rounded-lg border border-zinc-300 py-2 text-sm text-zinc-700 hover:bg-zinc-50 dark:border-zinc-700 dark:text-zinc-200 dark:hover:bg-zinc-800"
    >
      取消全部生成
    </button>
  );
}

/** Keyed by version and option by its caller, so the message starts closed for each. */
export function VariantFailureBox({ head, variant }: ActivityContext) {
  const [open, setOpen] = useState(false);
  if (variant.status !== "error") return null;
  const message = variant.errorMessage ? clippedError(variant.errorMessage, open) : null;
  const retryable = head.type === "ai_create" || head.type === "ai_edit";
  return (
    <div
      role="alert"
      className="rounded-lg bg-red-50 p-3 text-sm text-red-800 dark:bg-red-950 dark:text-red-200"
    >
      <p>此选项生成失败，原因：</p>
      {message && (
        <div className="mt-2">
          <pre className="whitespace-pre-wrap break-all rounded bg-white/60 p-2 font-mono text-xs dark:bg-black/30">
            {message.text}
          </pre>
          {message.canToggle && (
            <button type="button" className="mt-1 text-xs underline" onClick={() => setOpen(!open)}>
              {open ? "收起" : "展开"}
            </button>
          )}
        </div>
      )}
      <p className="mt-2 text-xs">
        {retryable ? "点击「重试」可重新运行此版本的请求。" : "请切换到上方其他选项进行修改。"}
      </p>
    </div>
  );
}
