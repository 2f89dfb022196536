/** The session matrix's ordering rules. */

export interface MatrixRun {
  run_id: string;
  status: string;
  is_stale: boolean;
  created_at: string;
  total_duration_ms: number | null;
  total_cost_usd: number | null;
  source?: string;
}

export interface MatrixRow {
  filename: string;
  image_url?: string;
  title?: string;
  brief?: string;
}

export interface Matrix {
  session: { session_id: string; eval_set: string };
  models: string[];
  model_notes: Record<string, string>;
  rows: MatrixRow[];
  cells: Array<{ filename: string; model: string; runs: MatrixRun[] }>;
  set_missing: boolean;
  unmatched_run_count: number;
}

/** The order after dropping `dragged` onto `target`: after it when coming from its left, else before it. */
export function moveColumn(order: string[], dragged: string, target: string): string[] {
  if (dragged === target) return order;
  const from = order.indexOf(dragged);
  const to = order.indexOf(target);
  if (from < 0 || to < 0) return order;
  const rest = order.filter((m) => m !== dragged);
  const at = rest.indexOf(target) + (from < to ? 1 : 0);
  return [...rest.slice(0, at), dragged, ...rest.slice(at)];
}

export function sortRows(matrix: Matrix): MatrixRow[] {
  const stats = new Map<string, { models: number; runs: number }>();
  for (const c of matrix.cells) {
    const s = stats.get(c.filename) ?? { models: 0, runs: 0 };
    if (c.runs.length > 0) s.models += 1;
    s.runs += c.runs.length;
    stats.set(c.filename, s);
  }
  const of = (f: string) => stats.get(f) ?? { models: 0, runs: 0 };
  return [...matrix.rows].sort(
    (a, b) =>
      of(b.filename).models - of(a.filename).models ||
      of(b.filename).runs - of(a.filename).runs ||
      a.filename.localeCompare(b.filename),
  );
}
