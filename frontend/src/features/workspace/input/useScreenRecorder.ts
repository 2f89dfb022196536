import { useCallback, useEffect, useRef, useState } from "react";
import toast from "react-hot-toast";
import { TEXTS } from "./constants";
import { blobToDataUrl, makeRecordingSeekable, recordingType, type RecordingType } from "./recording";

export const ScreenRecorderState = {
  INITIAL: "initial",
  RECORDING: "recording",
  FINISHED: "finished",
} as const;
export type ScreenRecorderState = (typeof ScreenRecorderState)[keyof typeof ScreenRecorderState];

export interface ScreenRecording {
  state: ScreenRecorderState;
  /** The finished recording, seekable, as a data URL of the recorded type (WebM or MP4). */
  dataUrl: string | null;
  start: () => Promise<void>;
  stop: () => void;
  reset: () => void;
}

interface Capture {
  stream: MediaStream;
  recorder: MediaRecorder;
}

function stopCapture(capture: Capture | null) {
  if (!capture) return;
  capture.recorder.onstop = null;
  if (capture.recorder.state !== "inactive") capture.recorder.stop();
  capture.stream.getTracks().forEach((t) => t.stop());
}

/**
 * A screen recording: display capture with echo-cancelled audio into a WebM recorder (MP4 where
 * the webview records no WebM). Leaving the tab while recording stops the recorder and every
 * capture track, and a recording that cannot be made seekable or read returns to the start
 * instead of hanging in "recording".
 */
export function useScreenRecorder(): ScreenRecording {
  const [state, setState] = useState<ScreenRecorderState>(ScreenRecorderState.INITIAL);
  const [dataUrl, setDataUrl] = useState<string | null>(null);
  const capture = useRef<Capture | null>(null);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      stopCapture(capture.current);
      capture.current = null;
    };
  }, []);

  const finish = useCallback(async (chunks: Blob[], type: RecordingType) => {
    try {
      const seekable = await makeRecordingSeekable(new Blob(chunks, { type }), type);
      const url = await blobToDataUrl(seekable);
      if (!alive.current) return;
      setDataUrl(url);
      setState(ScreenRecorderState.FINISHED);
    } catch (error) {
      console.error("Error processing screen recording:", error);
      if (!alive.current) return;
      toast.error(TEXTS.recordingProcessFailed);
      setState(ScreenRecorderState.INITIAL);
    }
  }, []);

  const start = useCallback(async () => {
    let stream: MediaStream | null = null;
    try {
      stream = await navigator.mediaDevices.getDisplayMedia({
        video: true,
        audio: { echoCancellation: true },
      });
      const type = recordingType((t) => MediaRecorder.isTypeSupported(t));
      const recorder = new MediaRecorder(stream, { mimeType: type });
      const chunks: Blob[] = [];
      recorder.ondataavailable = (event) => chunks.push(event.data);
      recorder.onstop = () => {
        capture.current?.stream.getTracks().forEach((t) => t.stop());
        capture.current = null;
        void finish(chunks, type);
      };
      recorder.start();
      if (!alive.current) {
        stopCapture({ stream, recorder });
        return;
      }
      capture.current = { stream, recorder };
      setState(ScreenRecorderState.RECORDING);
    } catch (error) {
      stream?.getTracks().forEach((t) => t.stop());
      console.error("Could not start screen recording:", error);
      if (alive.current) toast.error(TEXTS.recordingStartFailed);
    }
  }, [finish]);

  const stop = useCallback(() => {
    const current = capture.current;
    if (!current) return;
    // The recorder's stop event finishes the recording; the tracks end here so the capture light goes off.
    if (current.recorder.state !== "inactive") current.recorder.stop();
    current.stream.getTracks().forEach((t) => t.stop());
  }, []);

  const reset = useCallback(() => {
    setDataUrl(null);
    setState(ScreenRecorderState.INITIAL);
  }, []);

  return { state, dataUrl, start, stop, reset };
}
