import * as RadixSelect from "@radix-ui/react-select";
import { Check, ChevronDown } from "lucide-react";
import type { ReactNode } from "react";

export interface SelectOption {
  value: string;
  label: ReactNode;
  /** Shown after the label in the list only, not in the trigger (a "默认" mark). */
  note?: ReactNode;
}

interface SelectProps {
  value: string | undefined;
  options: readonly SelectOption[];
  onChange: (value: string) => void;
  "aria-label": string;
  /** The form field name. */
  name?: string;
  disabled?: boolean;
  /** Shown while no option is chosen. */
  placeholder?: string;
  /** What the trigger shows; by default the chosen option's label. */
  display?: ReactNode;
  /** The trigger's height, width and padding in its row. */
  className?: string;
}

/** A labelled list of options: the one select look of the interface. */
export function Select({
  value,
  options,
  onChange,
  name,
  disabled,
  placeholder,
  display,
  className = "h-9 min-w-36 px-3",
  ...rest
}: SelectProps) {
  return (
    <RadixSelect.Root name={name} value={value} onValueChange={onChange} disabled={disabled}>
      <RadixSelect.Trigger
        aria-label={rest["aria-label"]}
        className={`inline-flex items-center justify-between gap-2 rounded-md border border-zinc-300 bg-white text-sm text-zinc-800 disabled:opacity-50 dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-100 ${className}`}
      >
        <RadixSelect.Value placeholder={placeholder}>{display}</RadixSelect.Value>
        <RadixSelect.Icon>
          <ChevronDown className="h-4 w-4 opacity-60" />
        </RadixSelect.Icon>
      </RadixSelect.Trigger>
      <SelectMenu>
        {options.map((o) => (
          <SelectItem key={o.value} value={o.value} note={o.note}>
            {o.label}
          </SelectItem>
        ))}
      </SelectMenu>
    </RadixSelect.Root>
  );
}

/**
 * The open list, for a select with a trigger of its own. It sits above dialogs (z-50), since a
 * select may open inside one, and is at least as wide as its trigger.
 */
export function SelectMenu({ children }: { children: ReactNode }) {
  return (
    <RadixSelect.Portal>
      <RadixSelect.Content
        position="popper"
        sideOffset={4}
        className="z-[60] max-h-80 min-w-[max(var(--radix-select-trigger-width),9rem)] overflow-hidden rounded-md border border-zinc-200 bg-white p-1 shadow-lg dark:border-zinc-700 dark:bg-zinc-900"
      >
        <RadixSelect.Viewport>{children}</RadixSelect.Viewport>
      </RadixSelect.Content>
    </RadixSelect.Portal>
  );
}

export function SelectItem({
  value,
  note,
  children,
}: {
  value: string;
  note?: ReactNode;
  children: ReactNode;
}) {
  return (
    <RadixSelect.Item
      value={value}
      className="relative flex cursor-default select-none items-center gap-2 rounded py-1.5 pl-7 pr-3 text-sm text-zinc-800 outline-none data-[highlighted]:bg-violet-50 dark:text-zinc-100 dark:data-[highlighted]:bg-violet-900/40"
    >
      <RadixSelect.ItemIndicator className="absolute left-2">
        <Check className="h-3.5 w-3.5" />
      </RadixSelect.ItemIndicator>
      <RadixSelect.ItemText>{children}</RadixSelect.ItemText>
      {note}
    </RadixSelect.Item>
  );
}
