import { useState, type ChangeEvent, type ReactNode } from "react";
import { bannerHeightFrom } from "./consoleModel";

const inputClass =
  "w-full rounded-md border border-zinc-300 px-2 py-1.5 text-sm outline-none focus:border-blue-500 dark:border-zinc-600 dark:bg-zinc-800 dark:text-zinc-100";

/** One row of the property panel: the label above its control. */
function FieldRow({ label, children }: { label: string; children: (id: string) => ReactNode }) {
  const id = `field-${label}`;
  return (
    <div className="space-y-1">
      <label htmlFor={id} className="block text-xs font-medium text-zinc-600 dark:text-zinc-300">
        {label}
      </label>
      {children(id)}
    </div>
  );
}

/** A text of the configuration, on one line or in a box; a value that is not a text shows as empty. */
export function TextField({
  label,
  value,
  onChange,
  multiline = false,
}: {
  label: string;
  value: unknown;
  onChange: (v: string) => void;
  multiline?: boolean;
}) {
  const control = {
    className: inputClass,
    value: typeof value === "string" ? value : "",
    onChange: (event: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => onChange(event.target.value),
  };
  return (
    <FieldRow label={label}>
      {(id) =>
        multiline ? <textarea id={id} rows={4} {...control} /> : <input id={id} type="text" {...control} />
      }
    </FieldRow>
  );
}

/**
 * The banner height in px. While focused the field keeps what is typed, so "150" can be typed
 * digit by digit; each keystroke applies the rule (at least 72, empty or non-numeric = 72) to the
 * configuration, and the field shows the applied value again when it loses focus.
 */
export function BannerHeightField({
  value,
  onChange,
}: {
  value: unknown;
  onChange: (height: number) => void;
}) {
  const [draft, setDraft] = useState<string | null>(null);
  const shown = draft ?? (typeof value === "number" ? String(value) : "");
  return (
    <FieldRow label="Banner 高度（px）">
      {(id) => (
        <input
          id={id}
          type="number"
          min={72}
          className={inputClass}
          value={shown}
          onFocus={() => setDraft(shown)}
          onBlur={() => setDraft(null)}
          onChange={(event) => {
            setDraft(event.target.value);
            onChange(bannerHeightFrom(event.target.value));
          }}
        />
      )}
    </FieldRow>
  );
}
