import { ChevronDown, ChevronRight, Loader2 } from "lucide-react";
import { useEffect, useState, type KeyboardEvent, type RefObject } from "react";
import type { Stack } from "../settings/vocabulary";
import { StackSelect, type DesignSystemChoice } from "./StackSelect";

export interface GenerateOptionsProps {
  textPrompt: string;
  onTextPromptChange: (text: string) => void;
  textInputRef?: RefObject<HTMLTextAreaElement>;
  onTextInputKeyDown?: (event: KeyboardEvent<HTMLTextAreaElement>) => void;
  stack: Stack | string | undefined;
  setStack: (stack: Stack) => void;
  designSystem?: DesignSystemChoice;
  showAssetExtraction: boolean;
  isAssetExtractionEnabled: boolean;
  onAssetExtractionChange: (enabled: boolean) => void;
  onGenerate: () => void;
  actionLabel?: string;
  loadingActionLabel?: string;
  isActionLoading?: boolean;
}

/** The options card under an input: stack, an optional instruction, asset extraction, the action. */
export function GenerateOptions({
  textPrompt,
  onTextPromptChange,
  textInputRef,
  onTextInputKeyDown,
  stack,
  setStack,
  designSystem,
  showAssetExtraction,
  isAssetExtractionEnabled,
  onAssetExtractionChange,
  onGenerate,
  actionLabel = "生成代码",
  loadingActionLabel = "生成中…",
  isActionLoading = false,
}: GenerateOptionsProps) {
  const [open, setOpen] = useState(false);
  const hasText = textPrompt.trim() !== "";

  useEffect(() => {
    if (!open) return;
    const timer = setTimeout(() => textInputRef?.current?.focus(), 50);
    return () => clearTimeout(timer);
  }, [open, textInputRef]);

  const row = "flex items-center gap-3 px-3 py-2 text-sm text-zinc-700 dark:text-zinc-200";
  return (
    <div className="flex flex-col divide-y divide-zinc-200 rounded-lg border border-zinc-200 bg-white dark:divide-zinc-800 dark:border-zinc-800 dark:bg-zinc-900">
      <div className={row}>
        <span className="shrink-0">技术栈</span>
        <div className="min-w-0 flex-1">
          <StackSelect stack={stack} setStack={setStack} designSystem={designSystem} inline />
        </div>
      </div>
      <div className="flex flex-col">
        <button
          type="button"
          aria-expanded={open}
          onClick={() => setOpen((o) => !o)}
          className={`${row} w-full text-left hover:bg-zinc-50 dark:hover:bg-zinc-800/60`}
        >
          {open ? <ChevronDown className="h-4 w-4" /> : <ChevronRight className="h-4 w-4" />}
          <span className="shrink-0">{hasText ? "附加说明" : "添加说明"}</span>
          {!hasText && <span className="text-xs text-zinc-400 dark:text-zinc-500">可选</span>}
          {!open && hasText && (
            <span className="min-w-0 flex-1 truncate text-xs text-zinc-500 dark:text-zinc-400">
              {textPrompt}
            </span>
          )}
        </button>
        {open && (
          <div className="px-3 pb-3">
            <textarea
              ref={textInputRef}
              rows={2}
              aria-label="Instructions for generated code"
              placeholder="描述你想修改或强调的内容…"
              value={textPrompt}
              onChange={(e) => onTextPromptChange(e.target.value)}
              onKeyDown={onTextInputKeyDown}
              className="w-full resize-none rounded-md border border-zinc-300 bg-white p-2 text-sm text-zinc-800 dark:border-zinc-700 dark:bg-zinc-950 dark:text-zinc-100"
            />
          </div>
        )}
      </div>
      {showAssetExtraction && (
        <AssetExtractionToggle enabled={isAssetExtractionEnabled} onChange={onAssetExtractionChange} />
      )}
      <div className="p-3">
        <button
          type="button"
          onClick={onGenerate}
          disabled={isActionLoading}
          className="inline-flex w-full items-center justify-center gap-2 rounded-md bg-violet-600 px-4 py-2 text-sm font-medium text-white hover:bg-violet-700 disabled:opacity-60 dark:bg-violet-500 dark:hover:bg-violet-600"
        >
          {isActionLoading ? (
            <>
              <Loader2 className="h-4 w-4 animate-spin" aria-hidden="true" />
              {loadingActionLabel}
            </>
          ) : (
            <>
              {actionLabel}
              <span className="text-xs opacity-60" aria-hidden="true">
                ↵
              </span>
            </>
          )}
        </button>
      </div>
    </div>
  );
}

/** "提取原图素材": the whole row toggles the check box. */
function AssetExtractionToggle({
  enabled,
  onChange,
}: {
  enabled: boolean;
  onChange: (enabled: boolean) => void;
}) {
  return (
    <label
      htmlFor="asset-extraction-original"
      className="flex cursor-pointer items-center justify-between gap-3 px-3 py-2 text-sm text-zinc-700 hover:bg-zinc-50 dark:text-zinc-200 dark:hover:bg-zinc-800/60"
    >
      <span>提取原图素材</span>
      <input
        id="asset-extraction-original"
        type="checkbox"
        checked={enabled}
        onChange={(e) => onChange(e.target.checked)}
        className="h-4 w-4 accent-violet-600"
      />
    </label>
  );
}
