import { useState } from "react";
import type { DesignSystem } from "../settings/vocabulary";

export const buttonClass =
  "inline-flex h-8 items-center rounded-md border px-3 text-sm disabled:cursor-not-allowed disabled:opacity-50";

export interface DesignSystemFormProps {
  /** The stored record; the form starts from it (its owner keys the form by the record). */
  record: DesignSystem;
  isDefault: boolean;
  busy: boolean;
  onSave: (name: string, content: string) => void;
  onDelete: () => void;
  onToggleDefault: () => void;
}

/** Name and instructions of one record, with its delete, default and save buttons. */
export function DesignSystemForm({
  record,
  isDefault,
  busy,
  onSave,
  onDelete,
  onToggleDefault,
}: DesignSystemFormProps) {
  const [name, setName] = useState(record.name);
  const [content, setContent] = useState(record.content);
  const changed = name !== record.name || content !== record.content;

  return (
    <>
      <div className="flex flex-col gap-1">
        <label htmlFor="design-system-name" className="flex items-center gap-2 text-sm font-medium">
          名称
          {isDefault && <DefaultBadge />}
        </label>
        <input
          id="design-system-name"
          value={name}
          placeholder="例如：营销官网"
          onChange={(e) => setName(e.target.value)}
          className="h-9 rounded-md border border-zinc-300 bg-white px-2 text-sm dark:border-zinc-700 dark:bg-zinc-900"
        />
      </div>
      <div className="flex flex-col gap-1">
        <label htmlFor="design-system-content" className="text-sm font-medium">
          生成指令
        </label>
        <textarea
          id="design-system-content"
          value={content}
          placeholder="填写颜色、字体、组件和布局偏好等细节…"
          onChange={(e) => setContent(e.target.value)}
          className="min-h-[240px] rounded-md border border-zinc-300 bg-white p-2 font-mono text-xs dark:border-zinc-700 dark:bg-zinc-900"
        />
      </div>
      <div className="flex items-center justify-between">
        <button
          type="button"
          className={`${buttonClass} border-red-200 text-red-600 dark:border-red-900`}
          disabled={busy}
          onClick={onDelete}
        >
          删除
        </button>
        <div className="flex items-center gap-2">
          <button
            type="button"
            className={`${buttonClass} border-zinc-300 dark:border-zinc-700`}
            disabled={busy}
            onClick={onToggleDefault}
          >
            {isDefault ? "取消默认" : "设为默认"}
          </button>
          <button
            type="button"
            className={`${buttonClass} border-violet-600 bg-violet-600 text-white`}
            disabled={busy || !changed}
            onClick={() => onSave(name, content)}
          >
            {changed ? "保存修改" : "已保存"}
          </button>
        </div>
      </div>
    </>
  );
}

export function DefaultBadge() {
  return (
    <span className="rounded bg-violet-100 px-1.5 py-0.5 text-[10px] font-medium text-violet-700 dark:bg-violet-900/50 dark:text-violet-300">
      默认
    </span>
  );
}
