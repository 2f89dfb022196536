/** The run page's request and the effect of each progress message, kept apart from the view. */

export interface Failure {
  model: string;
  inputFile: string;
  error: string;
}

export interface Progress {
  status: string;
  total: number;
  completed: number;
  skipped: number;
  currentModel: string;
  lastFile: string;
  failures: Failure[];
  complete: boolean;
}

export const initialProgress: Progress = {
  status: "Preparing evaluation run...",
  total: 0,
  completed: 0,
  skipped: 0,
  currentModel: "",
  lastFile: "",
  failures: [],
  complete: false,
};

export class RunFailed extends Error {}

type Message = Record<string, unknown>;
const num = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
const text = (v: unknown, fallback: string) => (typeof v === "string" && v ? v : fallback);

/** The next progress after one message, and the task total the title uses (undefined: leave it). */
export function applyMessage(
  state: Progress,
  raw: unknown,
  ctx: { diffMode: boolean; selectedCount: number },
): { state: Progress; titleTotal?: number } {
  const m = (raw && typeof raw === "object" ? raw : {}) as Message;
  switch (m.type) {
    case "start": {
      const total = num(m.total_tasks, 0);
      const skipped = num(m.total_skipped_existing, 0);
      const status = m.diff_mode
        ? `Starting diff run (${skipped} existing outputs skipped)...`
        : "Starting evaluation run...";
      return { state: { ...state, total, skipped, status }, titleTotal: total };
    }
    case "model_start": {
      const model = typeof m.model === "string" ? m.model : undefined;
      const k = num(m.model_skipped_existing, 0);
      let status = `Running model ${num(m.model_index, 1)}/${num(m.total_models, ctx.selectedCount)}: ${model ?? "Unknown"}`;
      if (ctx.diffMode && k > 0) status += ` (${k} skipped)`;
      return { state: { ...state, currentModel: model ?? state.currentModel, status } };
    }
    case "task_complete": {
      const completed = num(m.global_completed_tasks, 0);
      const file = typeof m.input_file === "string" ? m.input_file : undefined;
      const next = { ...state, completed, lastFile: file ?? state.lastFile };
      if (m.success === false) {
        next.failures = [
          ...state.failures,
          {
            model: text(m.model, "unknown"),
            inputFile: text(m.input_file, "unknown"),
            error: text(m.error, "Unknown error"),
          },
        ];
        next.status = `Failed: ${file ?? "unknown"}`;
      } else {
        next.status = `Processed: ${file ?? "unknown file"}`;
      }
      return { state: next, titleTotal: num(m.global_total_tasks, state.total) };
    }
    case "complete": {
      const completed = num(m.completed_tasks, state.completed);
      const total = num(m.total_tasks, state.total);
      if (Array.isArray(m.output_files)) console.info("Eval output files", m.output_files);
      return {
        state: { ...state, completed, total, status: "Evaluation run complete", complete: true },
        titleTotal: total,
      };
    }
    case "error":
      throw new RunFailed(text(m.message, "Eval run failed"));
    default:
      return { state };
  }
}

export function runTitle(completed: number, total: number): string {
  return total > 0 ? `(${Math.round((completed / total) * 100)}%) Running Evals...` : "Running Evals...";
}

/** The request's `files`: a re-run's list, an empty list for a whole set, else the chosen names. */
export function requestFiles(options: {
  rerun?: string[];
  mode: "legacy" | "set";
  setFiles: string[];
  selectedSetFiles: Set<string>;
  selectedLegacy: string[];
}): string[] {
  if (options.rerun) return options.rerun;
  if (options.mode === "set") {
    const chosen = options.setFiles.filter((f) => options.selectedSetFiles.has(f));
    return chosen.length === options.setFiles.length ? [] : chosen;
  }
  return options.selectedLegacy;
}

export function distinctFailedFiles(failures: Failure[]): string[] {
  return [...new Set(failures.map((f) => f.inputFile).filter((f) => f !== "unknown"))];
}

export function modelsSummary(ids: string[]): string {
  if (ids.length === 0) return "None";
  if (ids.length <= 2) return ids.join(", ");
  return `${ids.slice(0, 2).join(", ")} +${ids.length - 2} more`;
}
