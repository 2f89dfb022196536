import { X } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { CreateOptions } from "../operations/workspaceOperations";
import type { Stack } from "../settings/vocabulary";
import { EmptyDropArea } from "./EmptyDropArea";
import { GenerateOptions } from "./GenerateOptions";
import { ScreenRecorder } from "./ScreenRecorder";
import { ScreenshotCard } from "./ScreenshotCard";
import type { DesignSystemChoice } from "./StackSelect";
import { ScreenRecorderState, useScreenRecorder } from "./useScreenRecorder";
import { useUploadFiles } from "./useUploadFiles";

export interface UploadTabProps {
  doCreate: (options: CreateOptions) => void;
  stack: Stack | string | undefined;
  setStack: (stack: Stack) => void;
  designSystem: DesignSystemChoice;
}

// A focused control, an open list or a dialog over the tab keeps its own Enter (as does one that
// handled the key already): it must not start a generation in place of pressing that button,
// choosing that option or filling that form.
const OWN_ENTER =
  'button, a[href], input, select, textarea, [contenteditable="true"], [role="option"], [role="menuitem"], [role="dialog"], [role="alertdialog"]';

function isOwnEnter(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(OWN_ENTER) !== null;
}

/** Screenshots or one video, by drop or picker; or a screen recording. */
export function UploadTab({ doCreate, stack, setStack, designSystem }: UploadTabProps) {
  const upload = useUploadFiles();
  const recording = useScreenRecorder();
  const [assetExtraction, setAssetExtraction] = useState(true);
  const instructionRef = useRef<HTMLTextAreaElement>(null);
  const hasFiles = upload.entries.length > 0;

  const generate = () => {
    if (upload.entries.length === 0) return;
    doCreate({
      urls: upload.entries.map((e) => e.dataUrl),
      inputMode: upload.inputMode,
      text: upload.instruction,
      assetExtraction,
    });
  };
  const generateRef = useRef(generate);
  generateRef.current = generate;

  // While files are present, Enter without Shift anywhere on the page generates; the instruction
  // field handles its own Enter so that Shift+Enter can start a new line there.
  useEffect(() => {
    if (!hasFiles) return;
    const onKeyDown = (event: globalThis.KeyboardEvent) => {
      if (event.key !== "Enter" || event.shiftKey || event.isComposing) return;
      if (event.defaultPrevented || event.target === instructionRef.current || isOwnEnter(event.target))
        return;
      event.preventDefault();
      generateRef.current();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [hasFiles]);

  const addFiles = (files: File[]) => {
    void upload.add(files).then((added) => {
      if (added) setTimeout(() => instructionRef.current?.focus(), 100);
    });
  };

  const onInstructionKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      generate();
    }
  };

  const video = upload.inputMode === "video" ? upload.entries[0] : undefined;
  return (
    <div className="flex flex-col gap-4">
      {!hasFiles && recording.state === ScreenRecorderState.INITIAL && (
        <>
          <EmptyDropArea onFiles={addFiles} />
          <div className="flex items-center gap-3 text-xs text-zinc-500">
            <span className="h-px flex-1 bg-zinc-200 dark:bg-zinc-800" />或
            <span className="h-px flex-1 bg-zinc-200 dark:bg-zinc-800" />
          </div>
        </>
      )}
      {!hasFiles && (
        <ScreenRecorder
          recording={recording}
          stack={stack}
          setStack={setStack}
          designSystem={designSystem}
          onGenerate={(dataUrl) => doCreate({ urls: [dataUrl], inputMode: "video", text: "" })}
        />
      )}
      {video && (
        <div className="relative">
          <video
            src={video.previewUrl}
            controls
            aria-label="视频"
            className="max-h-[400px] w-full rounded-md bg-black"
          />
          <button
            type="button"
            aria-label="Remove video"
            onClick={upload.clear}
            className="absolute right-2 top-2 flex h-7 w-7 items-center justify-center rounded-full bg-zinc-900/70 text-white hover:bg-zinc-900"
          >
            <X className="h-4 w-4" />
          </button>
        </div>
      )}
      {hasFiles && !video && (
        <ScreenshotCard
          entries={upload.entries}
          shownIndex={upload.shownIndex}
          onShow={upload.setShownIndex}
          onRemove={upload.remove}
          onClear={upload.clear}
          onFiles={addFiles}
        />
      )}
      {hasFiles && (
        <GenerateOptions
          textPrompt={upload.instruction}
          onTextPromptChange={upload.setInstruction}
          textInputRef={instructionRef}
          onTextInputKeyDown={onInstructionKeyDown}
          stack={stack}
          setStack={setStack}
          designSystem={designSystem}
          showAssetExtraction={!video}
          isAssetExtractionEnabled={assetExtraction}
          onAssetExtractionChange={setAssetExtraction}
          onGenerate={generate}
        />
      )}
    </div>
  );
}
