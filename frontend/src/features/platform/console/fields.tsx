import { useState, type ReactNode } from "react";
import { bannerHeightFrom } from "./consoleModel";

export const inputClass =
  "w-full rounded-md border border-zinc-300 px-2 py-1.5 text-sm outline-none focus:border-blue-500 dark:border-zinc-600 dark:bg-zinc-800 dark:text-zinc-100";

export function Field({ label, children }: { label: string; children: (id: string) => ReactNode }) {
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

export function TextField({
  label,
  value,
  onChange,
}: {
  label: string;
  value: unknown;
  onChange: (v: string) => void;
}) {
  return (
    <Field label={label}>
      {(id) => (
        <input
          id={id}
          type="text"
          className={inputClass}
          value={typeof value === "string" ? value : ""}
          onChange={(event) => onChange(event.target.value)}
        />
      )}
    </Field>
  );
}

export function TextArea({
  label,
  value,
  onChange,
}: {
  label: string;
  value: unknown;
  onChange: (v: string) => void;
}) {
  return (
    <Field label={label}>
      {(id) => (
        <textarea
          id={id}
          rows={4}
          className={inputClass}
          value={typeof value === "string" ? value : ""}
          onChange={(event) => onChange(event.target.value)}
        />
      )}
    </Field>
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
    <Field label="Banner 高度（px）">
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
    </Field>
  );
}
