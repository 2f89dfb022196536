import { Select, type SelectOption } from "@/shared/ui/Select";
import { DesignSystemSelect, type DesignSystemSelectProps } from "../designSystems/DesignSystemSelect";
import { StackLabel } from "../settings/StackLabel";
import { isStack, STACKS } from "../settings/stacks";
import type { Stack } from "../settings/vocabulary";

const STACK_OPTIONS: readonly SelectOption[] = STACKS.map((s) => ({
  value: s,
  label: <StackLabel stack={s} />,
}));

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
    <Select
      aria-label={label.replace(/[：:]$/, "") || "技术栈"}
      value={value ?? ""}
      options={STACK_OPTIONS}
      onChange={(v) => isStack(v) && setStack(v)}
      disabled={shouldDisableUpdates}
      placeholder="请选择技术栈"
      display={value ? <StackLabel stack={value} /> : undefined}
      className="h-8 w-full min-w-0 px-2"
    />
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
