import { useLayoutEffect, useRef, useState } from "react";

/** Four lines at most until opened; a new text starts closed (the caller keys it by the text). */
export function ClampedText({ text }: { text: string }) {
  const [open, setOpen] = useState(false);
  const [overflows, setOverflows] = useState(false);
  const box = useRef<HTMLParagraphElement>(null);
  useLayoutEffect(() => {
    const el = box.current;
    if (el) setOverflows(el.scrollHeight > el.clientHeight + 1);
  }, [text]);
  return (
    <div>
      <p ref={box} className={`whitespace-pre-wrap text-xs ${open ? "" : "line-clamp-4"}`}>
        {text}
      </p>
      {(overflows || open) && (
        <button type="button" className="text-xs text-blue-600 underline" onClick={() => setOpen(!open)}>
          {open ? "收起" : "展开"}
        </button>
      )}
    </div>
  );
}
