import { useLayoutEffect, useState } from "react";
import toast from "react-hot-toast";
import { Select } from "@/shared/ui/Select";
import type { DesignSystem } from "../settings/vocabulary";
import { buttonClass, DesignSystemForm } from "./DesignSystemForm";
import { runWithToast, type Failure } from "./runWithToast";

export interface DesignSystemManagerProps {
  designSystems: readonly DesignSystem[];
  selectedDesignSystemId: string | null | undefined;
  setSelectedDesignSystemId: (id: string | null) => void;
  initialEditingId?: string | null;
  createDesignSystem: (name: string, content: string) => Promise<DesignSystem>;
  updateDesignSystem: (id: string, name: string, content: string) => Promise<DesignSystem>;
  deleteDesignSystem: (id: string) => Promise<void>;
}

// Each stored state of a record gets its own form: a save's answer (a new object) starts the form
// afresh from what was stored, a failed save keeps what was typed.
const revisions = new WeakMap<DesignSystem, number>();
let nextRevision = 1;
function revisionOf(record: DesignSystem): number {
  let revision = revisions.get(record);
  if (revision === undefined) revisions.set(record, (revision = nextRevision++));
  return revision;
}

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
  // The user's choice, and the initial id it was made under: a newer non-empty initial id wins.
  const [choice, setChoice] = useState({ id: initialEditingId || null, under: initialEditingId });
  const [busy, setBusy] = useState(false);

  // A new id is shown at once, and kept as the choice once it has arrived.
  const wanted = initialEditingId && initialEditingId !== choice.under ? initialEditingId : choice.id;
  useLayoutEffect(() => {
    if (!initialEditingId) return;
    setChoice((c) =>
      c.id === initialEditingId && c.under === initialEditingId
        ? c
        : { id: initialEditingId, under: initialEditingId },
    );
  }, [initialEditingId]);
  const record =
    designSystems.find((d) => d.id === wanted) ??
    designSystems.find((d) => d.id === selectedDesignSystemId) ??
    designSystems[0];
  const isDefault = !!record && record.id === selectedDesignSystemId;
  const choose = (id: string | null) => setChoice({ id, under: initialEditingId });

  async function run(action: () => Promise<void>, failure: Failure) {
    setBusy(true);
    await runWithToast(action, failure);
    setBusy(false);
  }

  const createNew = () =>
    run(
      async () => {
        const created = await createDesignSystem(`设计系统 ${designSystems.length + 1}`, "");
        choose(created.id);
        toast.success("设计系统已创建。");
      },
      { log: "Failed to create design system", toast: "创建设计系统失败。" },
    );

  const save = (edited: DesignSystem, name: string, content: string) => {
    const trimmed = name.trim();
    if (!trimmed) {
      toast.error("设计系统名称不能为空。");
      return;
    }
    void run(
      async () => {
        await updateDesignSystem(edited.id, trimmed, content);
        toast.success("设计系统已保存。");
      },
      { log: "Failed to save design system", toast: "保存设计系统失败。" },
    );
  };

  const remove = (edited: DesignSystem, wasDefault: boolean) => {
    if (!window.confirm(`确定删除「${edited.name}」？此操作不可撤销。`)) return;
    const next = designSystems.find((d) => d.id !== edited.id)?.id ?? null;
    void run(
      async () => {
        await deleteDesignSystem(edited.id);
        if (wasDefault) setSelectedDesignSystemId(null);
        choose(next);
        toast.success("设计系统已删除。");
      },
      { log: "Failed to delete design system", toast: "删除设计系统失败。" },
    );
  };

  // Pinned first: the fallback to the default must not move the form to another record.
  const toggleDefault = (edited: DesignSystem, wasDefault: boolean) => {
    choose(edited.id);
    setSelectedDesignSystemId(wasDefault ? null : edited.id);
  };

  return (
    <div className="flex flex-col gap-4">
      <div className="flex items-center gap-2">
        <Select
          aria-label="设计系统"
          value={record?.id}
          options={designSystems.map((d) => ({
            value: d.id,
            label: d.name,
            note: d.id === selectedDesignSystemId && (
              <span className="text-[10px] text-violet-600">默认</span>
            ),
          }))}
          onChange={choose}
          disabled={designSystems.length === 0}
          placeholder="暂无设计系统"
          className="h-8 flex-1 px-2"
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
        <DesignSystemForm
          key={`${record.id}:${revisionOf(record)}`}
          record={record}
          isDefault={isDefault}
          busy={busy}
          onSave={(name, content) => save(record, name, content)}
          onDelete={() => remove(record, isDefault)}
          onToggleDefault={() => toggleDefault(record, isDefault)}
        />
      ) : (
        <p className="text-sm text-zinc-500">
          暂无设计系统。点击 <span className="font-medium">+ 新建</span> 创建一个。
        </p>
      )}
    </div>
  );
}
