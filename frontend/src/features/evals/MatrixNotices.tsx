import { plural } from "./format";
import type { Matrix } from "./sessionModel";

/** What a matrix says about its set: gone from disk, or runs naming images it no longer has. */
export function MatrixNotices({ matrix }: { matrix: Matrix }) {
  return (
    <>
      {matrix.set_missing && (
        <p className="mb-2 rounded bg-amber-50 p-2">
          The set &quot;{matrix.session.eval_set}&quot; no longer exists on disk — showing recorded history
          only.
        </p>
      )}
      {matrix.unmatched_run_count > 0 && (
        <p className="mb-2 rounded bg-amber-50 p-2">
          {plural(matrix.unmatched_run_count, "run")} reference images no longer in the set.
        </p>
      )}
    </>
  );
}
