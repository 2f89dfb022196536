import { Trash2, X } from "lucide-react";
import { shownText, type ToolEntry } from "../config";

interface FeaturesEditorProps {
  features: unknown;
  input: string;
  onInput: (text: string) => void;
  onChange: (features: string[]) => void;
}

/** Chips with a remove button (every equal feature goes), and a field that appends on Enter. */
export function FeaturesEditor({ features, input, onInput, onChange }: FeaturesEditorProps) {
  const list = Array.isArray(features) ? features.filter((f): f is string => typeof f === "string") : [];
  return (
    <div className="space-y-1">
      <p className="text-xs font-medium text-zinc-600 dark:text-zinc-300">功能特性标签</p>
      <div className="flex flex-wrap items-center gap-1.5 rounded-md border border-zinc-300 p-1.5 dark:border-zinc-600">
        {list.map((feature, index) => (
          <span
            key={`${index}-${feature}`}
            className="flex items-center gap-1 rounded bg-blue-50 px-1.5 py-0.5 text-xs text-blue-700 dark:bg-blue-950 dark:text-blue-300"
          >
            {feature}
            <button
              type="button"
              aria-label={`删除 ${feature}`}
              onClick={() => onChange(list.filter((f) => f !== feature))}
            >
              ×
            </button>
          </span>
        ))}
        <input
          type="text"
          aria-label="新特性"
          placeholder="输入后回车"
          value={input}
          onChange={(event) => onInput(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
            event.preventDefault();
            const text = input.trim();
            if (text === "") return;
            onChange([...list, text]);
            onInput("");
          }}
          className="min-w-[6rem] flex-1 bg-transparent px-1 text-sm outline-none dark:text-zinc-100"
        />
      </div>
    </div>
  );
}

export function StatusEditor({
  status,
  onChange,
}: {
  status: unknown;
  onChange: (s: ToolEntry["status"]) => void;
}) {
  const online = status === "online";
  return (
    <div className="space-y-1">
      <p className="text-xs font-medium text-zinc-600 dark:text-zinc-300">上架状态</p>
      <button
        type="button"
        onClick={() => onChange(online ? "coming-soon" : "online")}
        className={`w-full rounded-md px-3 py-2 text-sm ${
          online ? "bg-green-600 text-white" : "bg-zinc-200 text-zinc-700 dark:bg-zinc-700 dark:text-zinc-200"
        }`}
      >
        {online ? "已上架（点击改为未上架）" : "未上架（点击改为已上架）"}
      </button>
    </div>
  );
}

interface ResizeEditorProps {
  cardHeight: unknown;
  onAuto: () => void;
  onDelete: () => void;
}

export function ResizeEditor({ cardHeight, onAuto, onDelete }: ResizeEditorProps) {
  const set = cardHeight !== undefined;
  return (
    <div className="space-y-4 text-sm text-zinc-600 dark:text-zinc-300">
      <p>
        拖动卡片右下角的蓝色手柄可调整卡片高度；当前高度：<b>{set ? shownText(cardHeight) : "自适应"}</b>
      </p>
      {set && (
        <button
          type="button"
          onClick={onAuto}
          className="rounded-md border border-zinc-300 px-3 py-1.5 text-sm hover:bg-zinc-50 dark:border-zinc-600 dark:hover:bg-zinc-800"
        >
          恢复自适应高度
        </button>
      )}
      <div className="flex items-center justify-between rounded-md border border-red-200 bg-red-50 px-3 py-2 dark:border-red-900 dark:bg-red-950">
        <span className="text-red-700 dark:text-red-300">删除此工具</span>
        <button
          type="button"
          onClick={onDelete}
          className="flex items-center gap-1 rounded-md bg-red-600 px-2.5 py-1 text-xs text-white hover:bg-red-700"
        >
          <Trash2 size={12} aria-hidden="true" />
          删除
        </button>
      </div>
    </div>
  );
}

export function PanelTitle({ title, onClose }: { title: string; onClose: () => void }) {
  return (
    <div className="mb-4 flex items-center justify-between gap-2">
      <h2 className="text-sm font-semibold text-zinc-900 dark:text-zinc-100">{title}</h2>
      <button
        type="button"
        aria-label="关闭"
        onClick={onClose}
        className="rounded p-1 text-zinc-400 hover:text-zinc-700"
      >
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}
