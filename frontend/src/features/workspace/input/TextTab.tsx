import { useEffect, useRef, useState } from "react";
import toast from "react-hot-toast";
import type { CreateFromTextOptions } from "../operations/workspaceOperations";
import type { Stack } from "../settings/vocabulary";
import { TEXT_EXAMPLES, TEXTS } from "./constants";
import { StackSelect, type DesignSystemChoice } from "./StackSelect";

export interface TextTabProps {
  doCreateFromText: (options: CreateFromTextOptions) => void;
  stack: Stack | string | undefined;
  setStack: (stack: Stack) => void;
  designSystem: DesignSystemChoice;
}

const EXAMPLE_CHARS = 30;
const shorten = (text: string) => (text.length > EXAMPLE_CHARS ? text.slice(0, EXAMPLE_CHARS) + "..." : text);

/** A written description of the page to make. */
export function TextTab({ doCreateFromText, stack, setStack, designSystem }: TextTabProps) {
  const [text, setText] = useState("");
  const field = useRef<HTMLTextAreaElement>(null);
  // After the tab's own click has put the focus on its trigger.
  useEffect(() => {
    const timer = setTimeout(() => field.current?.focus(), 0);
    return () => clearTimeout(timer);
  }, []);

  const generate = () => {
    if (text.trim() === "") {
      toast.error(TEXTS.emptyDescription);
      return;
    }
    doCreateFromText({ text });
  };

  return (
    <div className="flex flex-col gap-3 rounded-xl border border-zinc-200 bg-white p-4 dark:border-zinc-800 dark:bg-zinc-900">
      <h3 className="text-sm font-medium text-zinc-800 dark:text-zinc-100">文字生成界面</h3>
      <textarea
        ref={field}
        rows={4}
        aria-label="界面描述"
        placeholder="描述你想创建的界面…"
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
            e.preventDefault();
            generate();
          }
        }}
        className="w-full resize-y rounded-md border border-zinc-300 bg-white p-2 text-sm text-zinc-800 dark:border-zinc-700 dark:bg-zinc-950 dark:text-zinc-100"
      />
      <div className="flex flex-wrap items-center gap-2 text-xs text-zinc-500 dark:text-zinc-400">
        <span>试试示例：</span>
        {TEXT_EXAMPLES.map((example) => (
          <button
            key={example}
            type="button"
            title={example}
            onClick={() => {
              setText(example);
              field.current?.focus();
            }}
            className="rounded-full border border-zinc-200 px-2 py-0.5 text-zinc-600 hover:border-violet-400 hover:text-violet-700 dark:border-zinc-700 dark:text-zinc-300"
          >
            {shorten(example)}
          </button>
        ))}
      </div>
      <StackSelect stack={stack} setStack={setStack} designSystem={designSystem} />
      <div className="flex items-center justify-between gap-3">
        <span className="text-xs text-zinc-400 dark:text-zinc-500">按 Ctrl/Cmd + Enter 生成</span>
        <button
          type="button"
          onClick={generate}
          className="rounded-md bg-violet-600 px-4 py-2 text-sm font-medium text-white hover:bg-violet-700 dark:bg-violet-500"
        >
          生成
        </button>
      </div>
    </div>
  );
}
