import { Copy } from "lucide-react";
import copy from "copy-to-clipboard";
import toast from "react-hot-toast";
import { CodeEditor } from "./CodeEditor";
import { codePanelSlot } from "./codePanelSlot";
import { openInCodePen } from "./openInCodePen";

export interface CodePanelProps {
  code: string;
  setCode: (code: string) => void;
  settings: { editorTheme?: unknown };
}

export const COPY_DONE = "已复制到剪贴板";
export const COPY_FAILED = "复制失败，请在编辑器中选中代码后手动复制";

/** The code with copy and CodePen buttons; copy and hand-off take the shown code, not the editor's. */
export function CodePanel({ code, setCode, settings }: CodePanelProps) {
  const copyCode = async () => {
    const copied = await copy(code).catch(() => false);
    if (copied) toast.success(COPY_DONE);
    else toast.error(COPY_FAILED);
  };
  const button =
    "flex items-center gap-1 rounded border border-zinc-300 px-2 py-1 text-sm hover:bg-zinc-100 dark:border-zinc-700 dark:hover:bg-zinc-800";
  return (
    <div className="flex h-full flex-col gap-2 p-2">
      <div className="flex gap-2">
        <button type="button" className={button} title="复制代码" onClick={() => void copyCode()}>
          <Copy size={14} aria-hidden />
          复制代码
        </button>
        <button type="button" className={button} onClick={() => openInCodePen(code)}>
          在
          <CodePenLogo />
          中打开
        </button>
      </div>
      {/* The box scrolls, not the editor: focusable, so the keyboard can scroll it too. */}
      <div
        tabIndex={0}
        role="region"
        aria-label="代码视图"
        className="min-h-0 flex-1 overflow-auto rounded-[20px] border-4 border-black"
      >
        <CodeEditor code={code} editorTheme={settings.editorTheme} onCodeChange={setCode} />
      </div>
    </div>
  );
}

// Drawn here rather than loaded, so the panel asks no outside server for a picture.
function CodePenLogo() {
  return (
    <svg
      role="img"
      aria-label="CodePen"
      viewBox="0 0 24 24"
      width="16"
      height="16"
      fill="none"
      stroke="currentColor"
      strokeWidth="2"
      strokeLinejoin="round"
    >
      <path d="M12 2 22 8.5v7L12 22 2 15.5v-7L12 2Z" />
      <path d="M12 22v-6.5M22 8.5l-10 7-10-7M2 15.5l10-7 10 7M12 2v6.5" />
    </svg>
  );
}

codePanelSlot.current = CodePanel;
