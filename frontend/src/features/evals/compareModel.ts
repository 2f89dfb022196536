/** What the compare page shows of a session matrix, and how its keys move through it. */
import type { Matrix, MatrixRow, MatrixRun } from "./sessionModel";

/** The chip's text: the id without "-preview", with " thinking)" and " effort)" cut to ")". */
export function chipLabel(model: string): string {
  return model.replace(/-preview/g, "").replace(/ (thinking|effort)\)/g, ")");
}

/** Keeps the chosen models that the session still has, or takes its first two. */
export function keptSelection(models: string[], chosen: string[]): string[] {
  const kept = chosen.filter((m) => models.includes(m));
  return kept.length > 0 ? kept : models.slice(0, 2);
}

export interface CompareOutput {
  model: string;
  run: MatrixRun;
}

export interface CompareImage {
  row: MatrixRow;
  outputs: CompareOutput[];
}

/** The rows that at least one chosen model finished, each with the chosen models' first completed attempt. */
export function compareImages(matrix: Matrix, chosen: string[]): CompareImage[] {
  const models = matrix.models.filter((m) => chosen.includes(m));
  const images: CompareImage[] = [];
  for (const row of matrix.rows) {
    const outputs: CompareOutput[] = [];
    for (const model of models) {
      const cell = matrix.cells.find((c) => c.filename === row.filename && c.model === model);
      const run = cell?.runs.find((r) => r.status === "completed");
      if (run) outputs.push({ model, run });
    }
    if (outputs.length > 0) images.push({ row, outputs });
  }
  return images;
}

/** Where the view stands: the image's index, and 0 for the source or n for the n-th output. */
export interface CompareView {
  image: number;
  shown: number;
}

/**
 * The view after a key, or undefined when the key means nothing here. `outputsOf` gives the
 * number of outputs an image has.
 */
export function compareKey(
  key: string,
  view: CompareView,
  imageCount: number,
  outputsOf: (image: number) => number,
): CompareView | undefined {
  if (imageCount === 0) return undefined;
  const slots = outputsOf(view.image) + 1;
  const toImage = (step: number): CompareView => {
    const image = (view.image + step + imageCount) % imageCount;
    return { image, shown: view.shown === 0 ? 0 : 1 };
  };
  switch (key) {
    case "ArrowRight":
      return { ...view, shown: (view.shown + 1) % slots };
    case "ArrowLeft":
      return { ...view, shown: (view.shown - 1 + slots) % slots };
    case "ArrowDown":
    case "]":
      return toImage(1);
    case "ArrowUp":
    case "[":
      return toImage(-1);
    case "s":
    case "S":
    case "0":
      return { ...view, shown: 0 };
  }
  if (/^[1-9]$/.test(key) && Number(key) < slots) return { ...view, shown: Number(key) };
  return undefined;
}
