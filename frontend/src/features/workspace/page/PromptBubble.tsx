import { useLayoutEffect, useRef, useState } from "react";
import type { Commit } from "../types";
import { promptSummary, tagOfMarkup } from "./versionModel";

interface PromptBubbleProps {
  head: Commit;
  onOpenImage: (url: string) => void;
}

/** The head's prompt: its text clamped to ten lines, the picked element's tag, its inputs. */
export function PromptBubble({ head, onOpenImage }: PromptBubbleProps) {
  const text = promptSummary(head);
  const [open, setOpen] = useState(false);
  const [overflows, setOverflows] = useState(false);
  const box = useRef<HTMLParagraphElement>(null);
  const inputs = head.type === "code_create" ? null : head.inputs;

  useLayoutEffect(() => setOpen(false), [head.hash]);
  useLayoutEffect(() => {
    const el = box.current;
    if (el) setOverflows(el.scrollHeight > el.clientHeight + 1);
  }, [text, open]);

  if (text === "") return null;
  return (
    <div className="flex flex-col items-end gap-2" data-testid="prompt-bubble">
      <div className="max-w-[85%] rounded-2xl bg-violet-50 px-3 py-2 text-sm text-zinc-800 dark:bg-violet-900/30 dark:text-zinc-100">
        <p ref={box} className={`whitespace-pre-wrap break-words ${open ? "" : "line-clamp-[10]"}`}>
          {text}
        </p>
        {(overflows || open) && (
          <button type="button" className="text-xs text-violet-600 underline" onClick={() => setOpen(!open)}>
            {open ? "收起" : "展开"}
          </button>
        )}
        {head.inputs?.selectedElementHtml && (
          <p className="mt-1 text-xs text-zinc-500">
            已选择：<code className="font-mono">&lt;{tagOfMarkup(head.inputs.selectedElementHtml)}&gt;</code>
          </p>
        )}
      </div>
      {inputs && inputs.images.length > 0 && (
        <div className="flex flex-wrap justify-end gap-2">
          {inputs.images.map((url, i) => (
            <button key={i} type="button" aria-label={`查看图片 ${i + 1}`} onClick={() => onOpenImage(url)}>
              <img src={url} alt="" className="h-24 w-24 rounded-lg object-cover" />
            </button>
          ))}
        </div>
      )}
      {inputs?.videos.map((url, i) => (
        <video key={i} src={url} controls preload="metadata" className="w-full rounded-lg" />
      ))}
    </div>
  );
}
