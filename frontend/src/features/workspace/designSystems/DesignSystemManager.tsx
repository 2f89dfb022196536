import * as Select from "@radix-ui/react-select";
import { Check, ChevronDown } from "lucide-react";
import { useState } from "react";
import toast from "react-hot-toast";
import type { DesignSystem } from "../settings/vocabulary";

export interface DesignSystemManagerProps {
  designSystems: readonly DesignSystem[];
  selectedDesignSystemId: string | null | undefined;
  setSelectedDesignSystemId: (id: string | null) => void;
  initialEditingId?: string | null;
  createDesignSystem: (name: string, content: string) => Promise<DesignSystem>;
  updateDesignSystem: (id: string, name: string, content: string) => Promise<DesignSystem>;
  deleteDesignSystem: (id: string) => Promise<void>;
}

const buttonClass =
  "inline-flex h-8 items-center rounded-md border px-3 text-sm disabled:cursor-not-allowed disabled:opacity-50";

/** Edits the catalogue: one record at a time, one request at a time. */
export function DesignSystemManager({
  designSystems,
  selectedDesignSystemId,
  setSelectedDesignSystemId,
  initialEditingId,
  createDesignSystem,
  updateDesignSystem,
  deleteDesignSystem,
}: DesignSystemManagerProps) {
  const [editingId, setEditingId] = useState<string | null>(initialEditingId || null);
  const [seenInitialId, setSeenInitialId] = useState(initialEditingId);
  const [busy, setBusy] = useState(false);

  if (initialEditingId !== seenInitialId) {
    setSeenInitialId(initialEditingId);
    if (initialEditingId) setEditingId(initialEditingId);
  }

  const record = editingId === null ? undefined : designSystems.find((d) => d.id === editingId);
  if (!record && designSystems.length > 0) {
    const fallback = designSystems.find((d) => d.id === selectedDesignSystemId) ?? designSystems[0];
    setEditingId(fallback.id);
  }

  // The form follows the edited record whenever it changes: another one chosen or a save's answer.
  const [formOf, setFormOf] = useState<DesignSystem | undefined>(record);
  const [name, setName] = useState(record?.name ?? "");
  const [content, setContent] = useState(record?.content ?? "");
  if (formOf !== record) {
    setFormOf(record);
    setName(record?.name ?? "");
    setContent(record?.content ?? "");
  }

  const changed = !!record && (name !== record.name || content !== record.content);
  const isDefault = !!record && record.id === selectedDesignSystemId;

  async function run(action: () => Promise<void>) {
    setBusy(true);
    try {
      await action();
    } finally {
      setBusy(false);
    }
  }

  const createNew = () =>
    run(async () => {
      try {
        const created = await createDesignSystem(`设计系统 ${designSystems.length + 1}`, "");
        setEditingId(created.id);
        toast.success("设计系统已创建。");
      } catch (error) {
        console.error("Failed to create design system", error);
        toast.error("创建设计系统失败。");
      }
    });

  const save = () => {
    if (!record) return;
    const trimmed = name.trim();
    if (!trimmed) {
      toast.error("设计系统名称不能为空。");
      return;
    }
    void run(async () => {
      try {
        await updateDesignSystem(record.id, trimmed, content);
        toast.success("设计系统已保存。");
      } catch (error) {
        console.error("Failed to save design system", error);
        toast.error("保存设计系统失败。");
      }
    });
  };

  const remove = () => {
    if (!record) return;
    if (!window.confirm(`确定删除「${record.name}」？此操作不可撤销。`)) return;
    const next = designSystems.find((d) => d.id !== record.id)?.id ?? null;
    void run(async () => {
      try {
        await deleteDesignSystem(record.id);
        if (isDefault) setSelectedDesignSystemId(null);
        setEditingId(next);
        toast.success("设计系统已删除。");
      } catch (error) {
        console.error("Failed to delete design system", error);
        toast.error("删除设计系统失败。");
      }
    });
  };

  return (
    <div className="flex flex-col gap-4">
      <div className="flex items-center gap-2">
        <RecordSelect
          designSystems={designSystems}
          value={record?.id}
          defaultId={selectedDesignSystemId}
          onChange={setEditingId}
        />
        <button
          type="button"
          className={`${buttonClass} border-zinc-300 dark:border-zinc-700`}
          disabled={busy}
          onClick={() => void createNew()}
        >
          + 新建
        </button>
      </div>

      {record ? (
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
              onClick={remove}
            >
              删除
            </button>
            <div className="flex items-center gap-2">
              <button
                type="button"
                className={`${buttonClass} border-zinc-300 dark:border-zinc-700`}
                disabled={busy}
                onClick={() => setSelectedDesignSystemId(isDefault ? null : record.id)}
              >
                {isDefault ? "取消默认" : "设为默认"}
              </button>
              <button
                type="button"
                className={`${buttonClass} border-violet-600 bg-violet-600 text-white`}
                disabled={busy || !changed}
                onClick={save}
              >
                {changed ? "保存修改" : "已保存"}
              </button>
            </div>
          </div>
        </>
      ) : (
        <p className="text-sm text-zinc-500">
          暂无设计系统。点击 <span className="font-medium">+ 新建</span> 创建一个。
        </p>
      )}
    </div>
  );
}

function DefaultBadge() {
  return (
    <span className="rounded bg-violet-100 px-1.5 py-0.5 text-[10px] font-medium text-violet-700 dark:bg-violet-900/50 dark:text-violet-300">
      默认
    </span>
  );
}

interface RecordSelectProps {
  designSystems: readonly DesignSystem[];
  value: string | undefined;
  defaultId: string | null | undefined;
  onChange: (id: string) => void;
}

function RecordSelect({ designSystems, value, defaultId, onChange }: RecordSelectProps) {
  return (
    <Select.Root value={value} onValueChange={onChange} disabled={designSystems.length === 0}>
      <Select.Trigger
        aria-label="设计系统"
        className="inline-flex h-8 flex-1 items-center justify-between gap-1 rounded-md border border-zinc-300 bg-white px-2 text-sm disabled:opacity-60 dark:border-zinc-700 dark:bg-zinc-900"
      >
        <Select.Value placeholder="暂无设计系统" />
        <Select.Icon>
          <ChevronDown className="h-3.5 w-3.5" />
        </Select.Icon>
      </Select.Trigger>
      <Select.Portal>
        <Select.Content
          position="popper"
          sideOffset={4}
          className="z-[60] max-h-80 min-w-56 overflow-hidden rounded-md border border-zinc-200 bg-white p-1 shadow-lg dark:border-zinc-700 dark:bg-zinc-900"
        >
          <Select.Viewport>
            {designSystems.map((d) => (
              <Select.Item
                key={d.id}
                value={d.id}
                className="relative flex cursor-default select-none items-center gap-2 rounded px-7 py-1.5 text-sm outline-none data-[highlighted]:bg-violet-50 dark:data-[highlighted]:bg-violet-900/40"
              >
                <Select.ItemIndicator className="absolute left-2">
                  <Check className="h-3.5 w-3.5" />
                </Select.ItemIndicator>
                <Select.ItemText>{d.name}</Select.ItemText>
                {d.id === defaultId && <span className="text-[10px] text-violet-600">默认</span>}
              </Select.Item>
            ))}
          </Select.Viewport>
        </Select.Content>
      </Select.Portal>
    </Select.Root>
  );
}
