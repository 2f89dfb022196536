import { Loader2, Video } from "lucide-react";
import toast from "react-hot-toast";
import type { Stack } from "../settings/vocabulary";
import { TEXTS } from "./constants";
import { StackSelect, type DesignSystemChoice } from "./StackSelect";
import { ScreenRecorderState, type ScreenRecording } from "./useScreenRecorder";

interface ScreenRecorderProps {
  recording: ScreenRecording;
  stack: Stack | string | undefined;
  setStack: (stack: Stack) => void;
  designSystem: DesignSystemChoice;
  /** Hands the recording's data URL over as a video create. */
  onGenerate: (dataUrl: string) => void;
}

const button =
  "inline-flex items-center justify-center gap-2 rounded-md px-4 py-2 text-sm font-medium disabled:opacity-50";

const secondary = `${button} border border-zinc-300 text-zinc-700 hover:bg-zinc-50 dark:border-zinc-700 dark:text-zinc-200 dark:hover:bg-zinc-800`;

/** The recording control of the upload tab, in its three states. */
export function ScreenRecorder({
  recording,
  stack,
  setStack,
  designSystem,
  onGenerate,
}: ScreenRecorderProps) {
  if (recording.state === ScreenRecorderState.RECORDING) {
    return (
      <div className="flex items-center justify-center gap-3 text-sm text-zinc-700 dark:text-zinc-200">
        <span className="h-3 w-3 animate-pulse rounded-full bg-red-500" aria-hidden="true" />
        <span>录制中…</span>
        <button
          type="button"
          onClick={recording.stop}
          className={`${button} bg-red-600 text-white hover:bg-red-700`}
        >
          结束录制
        </button>
      </div>
    );
  }

  if (recording.state === ScreenRecorderState.FINISHED) {
    const generate = () => {
      if (!recording.dataUrl) {
        toast.error(TEXTS.recordingMissing);
        throw new Error("No screen recording data url");
      }
      onGenerate(recording.dataUrl);
    };
    return (
      <div className="flex flex-col gap-3">
        <p className="text-sm text-zinc-700 dark:text-zinc-200">录屏已捕获。</p>
        {recording.dataUrl && (
          <video
            src={recording.dataUrl}
            aria-label="录屏"
            muted
            loop
            autoPlay
            className="max-h-[400px] w-full rounded-md bg-black"
          />
        )}
        <StackSelect stack={stack} setStack={setStack} designSystem={designSystem} />
        <div className="flex justify-end gap-2">
          <button type="button" onClick={recording.reset} className={secondary}>
            重新录制
          </button>
          <button
            type="button"
            onClick={generate}
            className={`${button} bg-violet-600 text-white hover:bg-violet-700`}
          >
            生成
          </button>
        </div>
      </div>
    );
  }

  // While the desktop asks which screen to record, the button stays busy: a second press would
  // ask again on top of the first.
  return (
    <div className="flex flex-col items-center gap-2">
      <div className="flex justify-center gap-2">
        <button
          type="button"
          onClick={() => void recording.start()}
          disabled={recording.asking}
          aria-busy={recording.asking}
          className={secondary}
        >
          {recording.asking ? (
            <Loader2 className="h-4 w-4 animate-spin" aria-hidden="true" />
          ) : (
            <Video className="h-4 w-4" aria-hidden="true" />
          )}
          录屏
        </button>
        {recording.asking && (
          <button type="button" onClick={recording.cancel} className={secondary}>
            取消
          </button>
        )}
      </div>
      {recording.asking && (
        <p role="status" className="text-xs text-zinc-500 dark:text-zinc-400">
          {TEXTS.recordingAsking}
        </p>
      )}
    </div>
  );
}
