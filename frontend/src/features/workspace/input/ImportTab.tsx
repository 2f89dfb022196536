import { useEffect, useRef, useState } from "react";
import { useDropzone } from "react-dropzone";
import toast from "react-hot-toast";
import type { ImportOptions } from "../operations/workspaceOperations";
import type { Stack } from "../settings/vocabulary";
import { IMPORT_ACCEPT, TEXTS } from "./constants";
import { StackSelect } from "./StackSelect";

function readFileAsText(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === "string" ? reader.result : "");
    reader.onerror = () => reject(reader.error ?? new Error("FileReader encountered an error."));
    reader.readAsText(file);
  });
}

/** Existing HTML, pasted or dropped as one file, imported as a first version with its own stack. */
export function ImportTab({ importFromCode }: { importFromCode: (options: ImportOptions) => void }) {
  const [code, setCode] = useState("");
  // This tab's own choice: it starts unchosen whatever the settings hold.
  const [stack, setStack] = useState<Stack | undefined>(undefined);
  const field = useRef<HTMLTextAreaElement>(null);
  // After the tab's own click has put the focus on its trigger.
  useEffect(() => {
    const timer = setTimeout(() => field.current?.focus(), 0);
    return () => clearTimeout(timer);
  }, []);

  const { getRootProps, getInputProps, isDragActive } = useDropzone({
    accept: IMPORT_ACCEPT,
    multiple: false,
    noClick: true,
    noKeyboard: true,
    onDrop: (accepted, rejections) => {
      // One HTML file or nothing: the drop area would keep the first of several files.
      const [file] = accepted;
      if (!file || accepted.length + rejections.length !== 1) return;
      void readFileAsText(file).then(
        (text) => {
          setCode(text);
          setTimeout(() => field.current?.focus(), 50);
        },
        (error: unknown) => console.error("Error reading files:", error),
      );
    },
  });

  const submit = () => {
    if (code === "") {
      toast.error(TEXTS.emptyCode);
      return;
    }
    if (!stack) {
      toast.error(TEXTS.noStack);
      return;
    }
    importFromCode({ code, stack });
  };

  return (
    <div className="flex flex-col gap-3 rounded-xl border border-zinc-200 bg-white p-4 dark:border-zinc-800 dark:bg-zinc-900">
      <h3 className="text-sm font-medium text-zinc-800 dark:text-zinc-100">导入已有代码</h3>
      <div {...getRootProps({ className: "outline-none" })} data-testid="import-drop-area">
        <input {...getInputProps({ "aria-label": "HTML 文件" })} />
        <textarea
          ref={field}
          rows={12}
          aria-label="HTML 代码"
          placeholder="在此粘贴 HTML 代码，或拖入 .html 文件…"
          value={code}
          onChange={(e) => setCode(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
              e.preventDefault();
              submit();
            }
          }}
          className={`w-full resize-y rounded-md border border-zinc-300 bg-white p-2 font-mono text-xs text-zinc-800 dark:border-zinc-700 dark:bg-zinc-950 dark:text-zinc-100 ${
            isDragActive ? "ring-2 ring-violet-500" : ""
          }`}
        />
      </div>
      <StackSelect stack={stack} setStack={setStack} label="技术栈：" />
      <div className="flex items-center justify-between gap-3">
        <span className="text-xs text-zinc-400 dark:text-zinc-500">按 Ctrl/Cmd + Enter 导入</span>
        <button
          type="button"
          onClick={submit}
          className="rounded-md bg-violet-600 px-4 py-2 text-sm font-medium text-white hover:bg-violet-700 dark:bg-violet-500"
        >
          导入代码
        </button>
      </div>
    </div>
  );
}
