import { Plus, X } from "lucide-react";
import { useRef } from "react";
import toast from "react-hot-toast";
import { useAppStore } from "../stores/appStore";
import { MAX_REFERENCE_IMAGES, readAsDataUrl, referenceImageIntake } from "./referenceImages";

export interface ReferenceImagesProps {
  updateImages: string[];
  setUpdateImages: (images: string[]) => void;
}

/** Reads the files and appends them to whatever is pending by the time they are read. */
export async function appendReferenceImages(files: readonly File[]): Promise<void> {
  const urls = await Promise.all(files.map(readAsDataUrl));
  const app = useAppStore.getState();
  app.setUpdateImages([...app.updateImages, ...urls]);
}

/** The picker button of the edit, over a hidden chooser. */
export function ReferenceImages({ updateImages }: ReferenceImagesProps) {
  const input = useRef<HTMLInputElement>(null);
  const full = updateImages.length >= MAX_REFERENCE_IMAGES;

  const chosen = async (list: FileList | null) => {
    const intake = referenceImageIntake(updateImages.length, Array.from(list ?? []), "picker");
    if (intake.message) toast.error(intake.message);
    if (intake.take.length === 0) return;
    try {
      await appendReferenceImages(intake.take);
      if (input.current) input.current.value = "";
    } catch {
      toast.error("Error reading image files");
    }
  };

  return (
    <>
      <button
        type="button"
        title={full ? `Limit reached (${MAX_REFERENCE_IMAGES})` : "添加图片"}
        aria-label="添加图片"
        disabled={full}
        onClick={() => input.current?.click()}
        className="rounded-md p-1.5 text-zinc-500 hover:bg-zinc-100 disabled:opacity-40 dark:hover:bg-zinc-800"
      >
        <Plus size={16} aria-hidden />
      </button>
      <input
        ref={input}
        type="file"
        multiple
        accept="image/png,image/jpeg"
        className="hidden"
        data-testid="reference-image-input"
        onChange={(e) => void chosen(e.target.files)}
      />
    </>
  );
}

/** The pending images as removable thumbnails. */
export function ReferenceImageStrip({ updateImages, setUpdateImages }: ReferenceImagesProps) {
  if (updateImages.length === 0) return null;
  return (
    <ul className="flex flex-wrap gap-2 px-2 pt-2" aria-label="参考图">
      {updateImages.map((url, i) => (
        <li key={i} className="group relative h-14 w-14">
          <img src={url} alt={`参考图 ${i + 1}`} className="h-14 w-14 rounded object-cover" />
          <button
            type="button"
            aria-label={`删除参考图 ${i + 1}`}
            onClick={() => setUpdateImages(updateImages.filter((_, at) => at !== i))}
            className="absolute -right-1.5 -top-1.5 hidden rounded-full bg-zinc-800 p-0.5 text-white group-hover:block group-focus-within:block"
          >
            <X size={12} aria-hidden />
          </button>
        </li>
      ))}
    </ul>
  );
}
