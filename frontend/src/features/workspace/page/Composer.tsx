import { MousePointerClick, Send, X } from "lucide-react";
import { useEffect, useRef, useState, type DragEvent } from "react";
import toast from "react-hot-toast";
import { DesignSystemSelect, type DesignSystemSelectProps } from "../designSystems/DesignSystemSelect";
import { useAppStore } from "../stores/appStore";
import { InstructionField } from "./InstructionField";
import { appendReferenceImages, ReferenceImages, ReferenceImageStrip } from "./ReferenceImages";
import { referenceImageIntake } from "./referenceImages";

interface ComposerProps {
  doUpdate: (instruction: string) => void;
  designSystem: DesignSystemSelectProps;
  /** The head's number while it is not the latest version. */
  olderVersionNumber: number | null;
  /** Changes whenever the field should take the focus (ready, option complete). */
  focusKey: string;
}

/** The edit's composer band: notes, the instruction box with its images, tools and send button. */
export function Composer({ doUpdate, designSystem, olderVersionNumber, focusKey }: ComposerProps) {
  const instruction = useAppStore((s) => s.updateInstruction);
  const setInstruction = useAppStore((s) => s.setUpdateInstruction);
  const images = useAppStore((s) => s.updateImages);
  const setImages = useAppStore((s) => s.setUpdateImages);
  const selectMode = useAppStore((s) => s.inSelectAndEditMode);
  const selected = useAppStore((s) => s.selectedElement);
  const toggleSelectMode = useAppStore((s) => s.toggleInSelectAndEditMode);
  const leaveSelectMode = useAppStore((s) => s.disableInSelectAndEditMode);
  const setSelected = useAppStore((s) => s.setSelectedElement);
  const [dragging, setDragging] = useState(false);
  const field = useRef<HTMLTextAreaElement>(null);
  const tag = selectMode && selected ? selected.tagName.toLowerCase() : null;

  useEffect(() => {
    const node = field.current;
    if (!node) return;
    node.focus();
    node.setSelectionRange(node.value.length, node.value.length);
  }, [focusKey, selected]);

  const send = () => doUpdate(useAppStore.getState().updateInstruction);

  const drop = async (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    const pending = useAppStore.getState().updateImages.length;
    const intake = referenceImageIntake(pending, Array.from(event.dataTransfer.files), "drop");
    if (intake.message) toast.error(intake.message);
    if (intake.take.length === 0) return;
    // A file that cannot be read adds nothing, without a word.
    await appendReferenceImages(intake.take).catch(() => undefined);
  };

  return (
    <div
      className="shrink-0 border-t border-zinc-200 p-3 dark:border-zinc-800"
      data-testid="composer"
      onDragOver={(e) => {
        if (!e.dataTransfer.types.includes("Files")) return;
        e.preventDefault();
        setDragging(true);
      }}
      onDragLeave={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setDragging(false);
      }}
      onDrop={(e) => void drop(e)}
    >
      {olderVersionNumber !== null && (
        <p className="mb-2 text-xs text-amber-700 dark:text-amber-400">
          正在编辑 <b>第 {olderVersionNumber} 版</b> — 修改后将基于此版本创建新版本。
        </p>
      )}
      {selectMode && (
        <div className="mb-2 flex items-center gap-2 text-xs text-zinc-600 dark:text-zinc-300">
          {tag ? (
            <>
              <span>
                已选择：<code className="font-mono">&lt;{tag}&gt;</code>
              </span>
              <button
                type="button"
                title="Clear selection"
                aria-label="Clear selection"
                onClick={() => setSelected(null)}
              >
                <X size={14} aria-hidden />
              </button>
            </>
          ) : (
            <>
              <span>点击预览中的元素进行修改</span>
              <button type="button" className="underline" onClick={leaveSelectMode}>
                退出
              </button>
            </>
          )}
        </div>
      )}
      <div className="relative rounded-xl border border-zinc-300 bg-white dark:border-zinc-700 dark:bg-zinc-900">
        <ReferenceImageStrip updateImages={images} setUpdateImages={setImages} />
        <InstructionField
          ref={field}
          value={instruction}
          onChange={setInstruction}
          onSend={send}
          placeholder={tag ? `描述对所选 <${tag}> 元素的修改…` : "告诉 AI 要修改什么…"}
        />
        <div className="flex items-center gap-1 px-2 pb-2">
          <ReferenceImages updateImages={images} setUpdateImages={setImages} />
          <button
            type="button"
            title={
              selectMode ? "Exit selection mode" : "Select an element in the preview to target your edit"
            }
            aria-pressed={selectMode}
            onClick={toggleSelectMode}
            className={`rounded-md p-1.5 ${selectMode ? "bg-blue-100 text-blue-700 dark:bg-blue-900/50 dark:text-blue-300" : "text-zinc-500 hover:bg-zinc-100 dark:hover:bg-zinc-800"}`}
          >
            <MousePointerClick size={16} aria-hidden />
          </button>
          <DesignSystemSelect {...designSystem} compact />
          <button
            type="button"
            title="Send"
            aria-label="Send"
            disabled={instruction.trim() === ""}
            onClick={send}
            className="ml-auto rounded-lg bg-violet-600 p-1.5 text-white disabled:opacity-40"
          >
            <Send size={16} aria-hidden />
          </button>
        </div>
        {dragging && (
          <div className="pointer-events-none absolute inset-0 flex items-center justify-center rounded-xl border-2 border-dashed border-blue-500 bg-blue-50/90 text-sm text-blue-700 dark:bg-blue-950/80">
            松手添加图片
          </div>
        )}
      </div>
    </div>
  );
}
