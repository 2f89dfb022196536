import { useCallback, useEffect, useRef, useState } from "react";
import toast from "react-hot-toast";
import { TEXTS } from "./constants";
import { readFileAsDataUrl } from "./readFileAsDataUrl";
import { planAddition, shownIndexAfterRemoval } from "./uploadRules";

export interface UploadEntry {
  file: File;
  /** Shown in the tab; the data URL is only sent. */
  previewUrl: string;
  dataUrl: string;
}

export interface UploadFiles {
  entries: UploadEntry[];
  inputMode: "image" | "video";
  shownIndex: number;
  setShownIndex: (index: number) => void;
  /** The options panel's instruction: cleared with the files. */
  instruction: string;
  setInstruction: (text: string) => void;
  /** Resolves once the files are read (or refused); true when something was added. */
  add: (files: readonly File[]) => Promise<boolean>;
  remove: (index: number) => void;
  clear: () => void;
}

interface State {
  entries: UploadEntry[];
  inputMode: "image" | "video";
  shownIndex: number;
  instruction: string;
}

const EMPTY: State = { entries: [], inputMode: "image", shownIndex: 0, instruction: "" };

const release = (entries: readonly UploadEntry[]) =>
  entries.forEach((e) => URL.revokeObjectURL(e.previewUrl));

/** The upload tab's files: checked, read into data URLs once, previewed through object URLs. */
export function useUploadFiles(): UploadFiles {
  const [state, setState] = useState<State>(EMPTY);
  // The latest state, for the checks of an addition and for releasing previews when the tab goes.
  const latest = useRef(state);
  latest.current = state;

  useEffect(() => () => release(latest.current.entries), []);

  const add = useCallback(async (files: readonly File[]) => {
    const present = latest.current;
    const plan = planAddition(files, { count: present.entries.length, mode: present.inputMode });
    if (plan.kind === "nothing") return false;
    if (plan.kind === "refuse") {
      toast.error(plan.message);
      return false;
    }
    if (plan.message) toast.error(plan.message);

    const previews = plan.files.map((file) => URL.createObjectURL(file));
    let dataUrls: string[];
    try {
      dataUrls = await Promise.all(plan.files.map(readFileAsDataUrl));
    } catch (error) {
      previews.forEach((url) => URL.revokeObjectURL(url));
      toast.error(TEXTS.readFailed);
      console.error("Error reading files:", error);
      return false;
    }
    const added = plan.files.map((file, i) => ({ file, previewUrl: previews[i], dataUrl: dataUrls[i] }));
    setState((old) => {
      if (plan.isVideo) {
        release(old.entries);
        return { ...old, entries: added, inputMode: "video", shownIndex: 0 };
      }
      return {
        ...old,
        entries: [...old.entries, ...added],
        inputMode: "image",
        shownIndex: old.entries.length === 0 ? 0 : old.shownIndex,
      };
    });
    return true;
  }, []);

  const clear = useCallback(() => {
    setState((old) => {
      release(old.entries);
      return EMPTY;
    });
  }, []);

  const remove = useCallback(
    (index: number) => {
      const old = latest.current;
      if (old.inputMode === "video" || old.entries.length <= 1) {
        clear();
        return;
      }
      setState((s) => {
        const gone = s.entries[index];
        if (!gone) return s;
        URL.revokeObjectURL(gone.previewUrl);
        return {
          ...s,
          entries: s.entries.filter((_, i) => i !== index),
          shownIndex: shownIndexAfterRemoval(s.shownIndex, index),
        };
      });
    },
    [clear],
  );

  const setShownIndex = useCallback((shownIndex: number) => setState((s) => ({ ...s, shownIndex })), []);
  const setInstruction = useCallback((instruction: string) => setState((s) => ({ ...s, instruction })), []);

  return { ...state, setShownIndex, setInstruction, add, remove, clear };
}
