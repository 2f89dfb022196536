import { useRef, useState, type KeyboardEvent } from "react";
import toast from "react-hot-toast";
import { captureScreenshot } from "../api/screenshotApi";
import type { CreateOptions } from "../operations/workspaceOperations";
import type { Stack } from "../settings/vocabulary";
import { LONG_TOAST_MS, TEXTS } from "./constants";
import { GenerateOptions } from "./GenerateOptions";
import type { DesignSystemChoice } from "./StackSelect";
import { checkCapture, isFigmaLink } from "./urlRules";

export interface UrlTabProps {
  doCreate: (options: CreateOptions) => void;
  screenshotOneApiKey: string | null | undefined;
  stack: Stack | string | undefined;
  setStack: (stack: Stack) => void;
  designSystem: DesignSystemChoice;
}

/** A public web address, captured into a screenshot by the backend, then generated from. */
export function UrlTab({ doCreate, screenshotOneApiKey, stack, setStack, designSystem }: UrlTabProps) {
  const [address, setAddress] = useState("");
  const [instruction, setInstruction] = useState("");
  const [assetExtraction, setAssetExtraction] = useState(true);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const instructionRef = useRef<HTMLTextAreaElement>(null);

  const capture = async () => {
    if (busyRef.current) return;
    const check = checkCapture(address, screenshotOneApiKey);
    if (!check.ok) {
      toast.error(check.message, check.long ? { duration: LONG_TOAST_MS } : undefined);
      return;
    }
    busyRef.current = true;
    setBusy(true);
    try {
      const image = await captureScreenshot(check.url, screenshotOneApiKey ?? "");
      doCreate({ urls: [image], inputMode: "image", text: instruction, assetExtraction });
    } catch (error) {
      console.error(error);
      toast.error(TEXTS.captureFailed);
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  const onEnter = (event: KeyboardEvent<HTMLElement>, allowShift: boolean) => {
    if (event.key !== "Enter" || (!allowShift && event.shiftKey) || event.nativeEvent.isComposing) return;
    event.preventDefault();
    void capture();
  };

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-col gap-3 rounded-xl border border-zinc-200 bg-white p-4 dark:border-zinc-800 dark:bg-zinc-900">
        <div>
          <h3 className="text-sm font-medium text-zinc-800 dark:text-zinc-100">网址截图生成</h3>
          <p className="text-xs text-zinc-500 dark:text-zinc-400">
            输入公开网页地址，我们会先截图再生成代码。
          </p>
        </div>
        <label className="flex flex-col gap-1 text-sm text-zinc-700 dark:text-zinc-200">
          网页地址
          <input
            type="url"
            inputMode="url"
            autoComplete="url"
            placeholder="https://example.com"
            value={address}
            onChange={(e) => setAddress(e.target.value)}
            onKeyDown={(e) => onEnter(e, true)}
            className="h-9 rounded-md border border-zinc-300 bg-white px-2 text-sm text-zinc-800 dark:border-zinc-700 dark:bg-zinc-950 dark:text-zinc-100"
          />
        </label>
        {isFigmaLink(address) ? (
          <p role="alert" className="text-xs text-amber-600 dark:text-amber-400">
            {TEXTS.figmaWarning}
          </p>
        ) : (
          <p className="text-xs text-zinc-500 dark:text-zinc-400">需要在设置中配置 ScreenshotOne API key。</p>
        )}
      </div>
      <GenerateOptions
        textPrompt={instruction}
        onTextPromptChange={setInstruction}
        textInputRef={instructionRef}
        onTextInputKeyDown={(e) => onEnter(e, false)}
        stack={stack}
        setStack={setStack}
        designSystem={designSystem}
        showAssetExtraction
        isAssetExtractionEnabled={assetExtraction}
        onAssetExtractionChange={setAssetExtraction}
        onGenerate={() => void capture()}
        actionLabel="截图并生成"
        loadingActionLabel="截图中…"
        isActionLoading={busy}
      />
    </div>
  );
}
