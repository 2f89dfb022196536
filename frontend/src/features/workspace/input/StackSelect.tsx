import * as Select from "@radix-ui/react-select";
import { Check, ChevronDown } from "lucide-react";
import { DesignSystemSelect, type DesignSystemSelectProps } from "../designSystems/DesignSystemSelect";
import { StackLabel } from "../settings/StackLabel";
import { isStack, STACKS } from "../settings/stacks";
import type { Stack } from "../settings/vocabulary";

/** The design-system select's wiring, as the generator page gives it. */
export type DesignSystemChoice = Omit<DesignSystemSelectProps, "compact">;

export interface StackSelectProps {
  stack: Stack | string | undefined;
  setStack: (stack: Stack) => void;
  label?: string;
  shouldDisableUpdates?: boolean;
  designSystem?: DesignSystemChoice;
  inline?: boolean;
}

/** Every output stack; the full or compact design-system select beside it when one is given. */
export function StackSelect({
  stack,
  setStack,
  label = "技术栈：",
  shouldDisableUpdates = false,
  designSystem,
  inline = false,
}: StackSelectProps) {
  const value = isStack(stack) ? stack : undefined;
  const select = (
    <Select.Root
      value={value ?? ""}
      onValueChange={(v) => isStack(v) && setStack(v)}
      disabled={shouldDisableUpdates}
    >
      <Select.Trigger
        aria-label={label.replace(/[：:]$/, "") || "技术栈"}
        className="inline-flex h-8 w-full min-w-0 items-center justify-between gap-2 rounded-md border border-zinc-300 bg-white px-2 text-sm text-zinc-800 disabled:opacity-50 dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-100"
      >
        <Select.Value placeholder="请选择技术栈">
          {value ? <StackLabel stack={value} /> : undefined}
        </Select.Value>
        <Select.Icon>
          <ChevronDown className="h-4 w-4 opacity-60" />
        </Select.Icon>
      </Select.Trigger>
      <Select.Portal>
        <Select.Content
          position="popper"
          sideOffset={4}
          className="z-50 min-w-48 overflow-hidden rounded-md border border-zinc-200 bg-white p-1 shadow-lg dark:border-zinc-700 dark:bg-zinc-900"
        >
          <Select.Viewport>
            {STACKS.map((s) => (
              <Select.Item
                key={s}
                value={s}
                className="relative flex cursor-default select-none items-center rounded py-1.5 pl-7 pr-3 text-sm text-zinc-800 outline-none data-[highlighted]:bg-violet-50 dark:text-zinc-100 dark:data-[highlighted]:bg-violet-900/40"
              >
                <Select.ItemIndicator className="absolute left-2">
                  <Check className="h-3.5 w-3.5" />
                </Select.ItemIndicator>
                <Select.ItemText>
                  <StackLabel stack={s} />
                </Select.ItemText>
              </Select.Item>
            ))}
          </Select.Viewport>
        </Select.Content>
      </Select.Portal>
    </Select.Root>
  );

  if (inline) {
    return (
      <div className="flex min-w-0 items-center gap-2">
        <div className="min-w-0 flex-1">{select}</div>
        {designSystem && <DesignSystemSelect {...designSystem} compact />}
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center gap-2 text-sm text-zinc-600 dark:text-zinc-300">
        <span className="w-1/3">{label}</span>
        <div className="w-2/3">{select}</div>
      </div>
      {designSystem && <DesignSystemSelect {...designSystem} />}
    </div>
  );
}
