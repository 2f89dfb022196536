import { forwardRef, useLayoutEffect, useRef, type KeyboardEvent } from "react";

interface InstructionFieldProps {
  value: string;
  onChange: (text: string) => void;
  onSend: () => void;
  placeholder: string;
}

const MAX_HEIGHT = 160;

/** The edit instruction: grows with its text up to 160 px; Enter sends, Shift+Enter breaks the line. */
export const InstructionField = forwardRef<HTMLTextAreaElement, InstructionFieldProps>(
  function InstructionField({ value, onChange, onSend, placeholder }, ref) {
    const own = useRef<HTMLTextAreaElement | null>(null);
    useLayoutEffect(() => {
      const field = own.current;
      if (!field) return;
      field.style.height = "auto";
      field.style.height = `${Math.min(field.scrollHeight, MAX_HEIGHT)}px`;
    }, [value]);

    const keyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
      if (event.key !== "Enter" || event.shiftKey || event.nativeEvent.isComposing) return;
      event.preventDefault();
      onSend();
    };

    return (
      <textarea
        ref={(node) => {
          own.current = node;
          if (typeof ref === "function") ref(node);
          else if (ref) ref.current = node;
        }}
        rows={1}
        aria-label="修改说明"
        value={value}
        placeholder={placeholder}
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={keyDown}
        className="block max-h-40 w-full resize-none overflow-y-auto bg-transparent px-3 py-2 text-sm outline-none placeholder:text-zinc-400"
      />
    );
  },
);
