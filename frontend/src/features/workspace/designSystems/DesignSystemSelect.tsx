import * as Select from "@radix-ui/react-select";
import { ChevronDown, Palette } from "lucide-react";
import { SelectItem, SelectMenu } from "@/shared/ui/Select";
import type { DesignSystem } from "../settings/vocabulary";

const NONE = "__none__";
const ADD_NEW = "__add_new__";
const MANAGE = "__manage__";

export interface DesignSystemSelectProps {
  designSystems: readonly DesignSystem[];
  selectedDesignSystemId: string | null | undefined;
  setSelectedDesignSystemId: (id: string | null) => void;
  onAddNew: () => void;
  onManage: () => void;
  /** Called when the list opens: the catalogue loads again if its load has not succeeded yet. */
  onOpen?: () => void;
  compact?: boolean;
}

/** The default design system: one entry per catalogue record, plus the add-new and manage actions. */
export function DesignSystemSelect({
  designSystems,
  selectedDesignSystemId,
  setSelectedDesignSystemId,
  onAddNew,
  onManage,
  onOpen,
  compact = false,
}: DesignSystemSelectProps) {
  const selectedId = selectedDesignSystemId ?? null;
  const selected = selectedId === null ? undefined : designSystems.find((d) => d.id === selectedId);

  // The two actions are never stored as the selection: the value stays as it was.
  const choose = (value: string) => {
    if (value === ADD_NEW) onAddNew();
    else if (value === MANAGE) onManage();
    else setSelectedDesignSystemId(value === NONE ? null : value);
  };

  return (
    <Select.Root
      value={selectedId ?? NONE}
      onValueChange={choose}
      onOpenChange={(open) => {
        if (open) onOpen?.();
      }}
    >
      {compact ? (
        <CompactTrigger selected={selected} />
      ) : selected ? (
        <div className="flex items-center gap-2 text-sm text-zinc-600 dark:text-zinc-300">
          <span>设计系统：</span>
          <Select.Trigger
            aria-label={`设计系统：${selected.name}`}
            className="inline-flex h-8 items-center gap-1 rounded-md border border-zinc-300 bg-white px-2 text-sm text-zinc-800 dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-100"
          >
            <Select.Value placeholder="无设计系统">{selected.name}</Select.Value>
            <Select.Icon>
              <ChevronDown className="h-3.5 w-3.5" />
            </Select.Icon>
          </Select.Trigger>
        </div>
      ) : (
        <div className="flex justify-end">
          <Select.Trigger
            aria-label="添加设计系统"
            className="text-xs text-violet-600 hover:underline dark:text-violet-400"
          >
            + 添加设计系统
          </Select.Trigger>
        </div>
      )}
      <SelectMenu>
        <SelectItem value={NONE}>无设计系统</SelectItem>
        {designSystems.map((d) => (
          <SelectItem key={d.id} value={d.id}>
            {d.name}
          </SelectItem>
        ))}
        <Select.Separator className="my-1 h-px bg-zinc-200 dark:bg-zinc-700" />
        <SelectItem value={ADD_NEW}>+ 新建设计系统…</SelectItem>
        {designSystems.length > 0 && <SelectItem value={MANAGE}>管理设计系统…</SelectItem>}
      </SelectMenu>
    </Select.Root>
  );
}

function CompactTrigger({ selected }: { selected: DesignSystem | undefined }) {
  const label = selected ? `设计系统：${selected.name}` : "添加设计系统";
  return (
    <Select.Trigger
      aria-label={label}
      title={label}
      className="inline-flex h-7 items-center gap-1 rounded-full border border-zinc-300 px-2 text-xs text-zinc-700 hover:bg-zinc-100 dark:border-zinc-700 dark:text-zinc-200 dark:hover:bg-zinc-800"
    >
      <Palette className="h-3.5 w-3.5" aria-hidden="true" />
      {selected && (
        <>
          <span className="max-w-[120px] truncate">{selected.name}</span>
          <ChevronDown className="h-3 w-3" aria-hidden="true" />
        </>
      )}
    </Select.Trigger>
  );
}
