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
  /** The desktop is being asked for a screen; the state stays "initial" meanwhile. */
  asking: boolean;
  /** The finished recording, seekable, as a data URL of the recorded type (WebM or MP4). */
  dataUrl: string | null;
  start: () => Promise<void>;
  /** Abandons the pending request: a capture that arrives later is stopped at once. */
  cancel: () => void;
  stop: () => void;
  reset: () => void;
}

interface Capture {
  stream: MediaStream;
  recorder: MediaRecorder;
}

const stopTracks = (stream: MediaStream) => stream.getTracks().forEach((t) => t.stop());

// One request to the desktop at a time, per page: a second request on top of a pending one can
// take the webview's page process down, and the desktop may never answer the first. A press while
// one is out takes that one over, also after the tab that made it has gone or given up on it.
interface DisplayRequest {
  answer: Promise<MediaStream>;
  /** The press the capture goes to; none when abandoned, and then the capture is stopped. */
  owner: object | null;
}
const pendingRequests = new WeakMap<MediaDevices, DisplayRequest>();

/** The capture for `press`, or null when the press no longer owns the request. */
function askForDisplay(devices: MediaDevices, press: object): Promise<MediaStream | null> {
  let request = pendingRequests.get(devices);
  if (!request) {
    const made: DisplayRequest = {
      answer: devices.getDisplayMedia({ video: true, audio: { echoCancellation: true } }),
      owner: press,
    };
    const settled = () => {
      if (pendingRequests.get(devices) === made) pendingRequests.delete(devices);
    };
    // Runs before any press's own handler, so an abandoned capture never reaches one.
    made.answer.then((stream) => {
      settled();
      if (!made.owner) stopTracks(stream);
    }, settled);
    pendingRequests.set(devices, made);
    request = made;
  }
  const taken = request;
  taken.owner = press;
  return taken.answer.then(
    (stream) => (taken.owner === press ? stream : null),
    (error: unknown) => {
      if (taken.owner === press) throw error;
      return null;
    },
  );
}

function abandonDisplayRequest(devices: MediaDevices | undefined, press: object | null) {
  const request = devices && pendingRequests.get(devices);
  if (request && press && request.owner === press) request.owner = null;
}

function stopCapture(capture: Capture | null) {
  if (!capture) return;
  capture.recorder.onstop = null;
  if (capture.recorder.state !== "inactive") capture.recorder.stop();
  stopTracks(capture.stream);
}

/**
 * A screen recording: display capture with echo-cancelled audio into a WebM recorder (MP4 where
 * the webview records no WebM). Leaving the tab while recording stops the recorder and every
 * capture track, and a recording that cannot be made seekable or read returns to the start
 * instead of hanging in "recording". While the desktop is asked for a screen a second press asks
 * nothing more, and leaving or cancelling abandons the request.
 */
export function useScreenRecorder(): ScreenRecording {
  const [state, setState] = useState<ScreenRecorderState>(ScreenRecorderState.INITIAL);
  const [dataUrl, setDataUrl] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const capture = useRef<Capture | null>(null);
  // The press that is waiting for the desktop; cleared when it is answered or abandoned.
  const asked = useRef<object | null>(null);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      abandonDisplayRequest(navigator.mediaDevices, asked.current);
      asked.current = null;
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
    if (asked.current || capture.current) return;
    const press = {};
    asked.current = press;
    setAsking(true);
    let stream: MediaStream | null = null;
    try {
      stream = await askForDisplay(navigator.mediaDevices, press);
      // Cancelled, or the tab has gone: the capture, if any came, is already stopped.
      if (!stream) return;
      asked.current = null;
      setAsking(false);
      const type = recordingType((t) => MediaRecorder.isTypeSupported(t));
      const recorder = new MediaRecorder(stream, { mimeType: type });
      const chunks: Blob[] = [];
      recorder.ondataavailable = (event) => chunks.push(event.data);
      recorder.onstop = () => {
        if (capture.current) stopTracks(capture.current.stream);
        capture.current = null;
        void finish(chunks, type);
      };
      recorder.start();
      capture.current = { stream, recorder };
      setState(ScreenRecorderState.RECORDING);
    } catch (error) {
      if (stream) stopTracks(stream);
      asked.current = null;
      setAsking(false);
      console.error("Could not start screen recording:", error);
      toast.error(TEXTS.recordingStartFailed);
    }
  }, [finish]);

  const cancel = useCallback(() => {
    abandonDisplayRequest(navigator.mediaDevices, asked.current);
    asked.current = null;
    setAsking(false);
  }, []);

  const stop = useCallback(() => {
    const current = capture.current;
    if (!current) return;
    // The recorder's stop event finishes the recording; the tracks end here so the capture light goes off.
    if (current.recorder.state !== "inactive") current.recorder.stop();
    stopTracks(current.stream);
  }, []);

  const reset = useCallback(() => {
    setDataUrl(null);
    setState(ScreenRecorderState.INITIAL);
  }, []);

  return { state, asking, dataUrl, start, cancel, stop, reset };
}
