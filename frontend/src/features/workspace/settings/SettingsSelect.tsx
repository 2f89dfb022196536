import * as Select from "@radix-ui/react-select";
import { Check, ChevronDown } from "lucide-react";

export interface SettingsSelectOption {
  value: string;
  label: string;
}

interface SettingsSelectProps {
  name: string;
  value: string;
  /** What the trigger shows; the panel words it per field. */
  display: string;
  options: readonly SettingsSelectOption[];
  onChange: (value: string) => void;
  "aria-label": string;
}

export function SettingsSelect({ name, value, display, options, onChange, ...rest }: SettingsSelectProps) {
  return (
    <Select.Root name={name} value={value} onValueChange={onChange}>
      <Select.Trigger
        aria-label={rest["aria-label"]}
        className="inline-flex h-9 min-w-36 items-center justify-between gap-2 rounded-md border border-zinc-300 bg-white px-3 text-sm text-zinc-800 dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-100"
      >
        <Select.Value>{display}</Select.Value>
        <Select.Icon>
          <ChevronDown className="h-4 w-4 opacity-60" />
        </Select.Icon>
      </Select.Trigger>
      <Select.Portal>
        <Select.Content
          position="popper"
          sideOffset={4}
          className="z-50 min-w-36 overflow-hidden rounded-md border border-zinc-200 bg-white p-1 shadow-lg dark:border-zinc-700 dark:bg-zinc-900"
        >
          <Select.Viewport>
            {options.map((o) => (
              <Select.Item
                key={o.value}
                value={o.value}
                className="relative flex cursor-default select-none items-center rounded py-1.5 pl-7 pr-3 text-sm text-zinc-800 outline-none data-[highlighted]:bg-violet-50 dark:text-zinc-100 dark:data-[highlighted]:bg-violet-900/40"
              >
                <Select.ItemIndicator className="absolute left-2">
                  <Check className="h-3.5 w-3.5" />
                </Select.ItemIndicator>
                <Select.ItemText>{o.label}</Select.ItemText>
              </Select.Item>
            ))}
          </Select.Viewport>
        </Select.Content>
      </Select.Portal>
    </Select.Root>
  );
}
