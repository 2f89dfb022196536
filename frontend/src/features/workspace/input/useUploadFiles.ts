import { useCallback, useEffect, useRef, useState } from "react";
import toast from "react-hot-toast";
import { TEXTS } from "./constants";
import { readFileAsDataUrl } from "./readFileAsDataUrl";
import { planAddition, settleAddition, shownIndexAfterRemoval } from "./uploadRules";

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
  // The tab's files as they are now, changed at once by every action: two additions whose reads
  // overlap must see each other's files when they append, before React renders either.
  const current = useRef(state);
  const commit = useCallback((change: (old: State) => State) => {
    current.current = change(current.current);
    setState(current.current);
  }, []);

  useEffect(() => () => release(current.current.entries), []);

  const add = useCallback(
    async (files: readonly File[]) => {
      const atDrop = current.current;
      const plan = planAddition(files, { count: atDrop.entries.length, mode: atDrop.inputMode });
      if (plan.kind === "nothing") return false;
      if (plan.kind === "refuse") {
        toast.error(plan.message);
        return false;
      }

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

      const now = current.current;
      const settled = settleAddition(files, plan.files.length, {
        count: now.entries.length,
        mode: now.inputMode,
      });
      const taken = settled.kind === "take" ? settled.count : 0;
      previews.slice(taken).forEach((url) => URL.revokeObjectURL(url));
      if (settled.message) toast.error(settled.message);
      if (taken === 0) return false;

      const added = plan.files
        .slice(0, taken)
        .map((file, i) => ({ file, previewUrl: previews[i], dataUrl: dataUrls[i] }));
      commit((old) => {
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
    },
    [commit],
  );

  const clear = useCallback(() => {
    commit((old) => {
      release(old.entries);
      return EMPTY;
    });
  }, [commit]);

  const remove = useCallback(
    (index: number) => {
      const old = current.current;
      if (old.inputMode === "video" || old.entries.length <= 1) {
        clear();
        return;
      }
      commit((s) => {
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
    [clear, commit],
  );

  const setShownIndex = useCallback((shownIndex: number) => commit((s) => ({ ...s, shownIndex })), [commit]);
  const setInstruction = useCallback(
    (instruction: string) => commit((s) => ({ ...s, instruction })),
    [commit],
  );

  return { ...state, setShownIndex, setInstruction, add, remove, clear };
}
