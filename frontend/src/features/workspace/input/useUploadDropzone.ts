import { useDropzone } from "react-dropzone";
import toast from "react-hot-toast";
import { MAX_FILE_BYTES, UPLOAD_ACCEPT } from "./constants";
import { sortDrop } from "./uploadRules";

/** A drop area of the upload tab: type and size checked per file, the count per drop. */
export function useUploadDropzone(onFiles: (files: File[]) => void) {
  return useDropzone({
    accept: UPLOAD_ACCEPT,
    maxSize: MAX_FILE_BYTES,
    multiple: true,
    noClick: true,
    onDrop: (accepted, rejections) => {
      const outcome = sortDrop(accepted, rejections);
      if (outcome.refusal) toast.error(outcome.refusal);
      onFiles(outcome.accepted);
    },
  });
}
