import { roundedPercentages } from "./format";

/** A comparison's vote: an output's index, a tie, or none. */
export type Vote = number | "tie" | undefined;

export function results(votes: Vote[], folders: string[]) {
  const voted = votes.filter((v) => v !== undefined).length;
  const wins = folders.map((_, i) => votes.filter((v) => v === i).length);
  const ties = votes.filter((v) => v === "tie").length;
  const pct = roundedPercentages([...wins, ties], voted);
  return {
    voted,
    rows: folders.map((name, i) => ({ name, wins: wins[i], pct: pct[i] })),
    ties,
    tiesPct: pct[folders.length],
  };
}

/** The comparisons a filter keeps ("all", "tie" or an output's index). */
export function filtered(votes: Vote[], filter: "all" | "tie" | number): number[] {
  return votes
    .map((v, i) => [v, i] as const)
    .filter(([v]) => filter === "all" || v === filter)
    .map(([, i]) => i);
}

/** The position text: the current one among the kept, marked while a filter is set. */
export function position(kept: number[], current: number, filter: "all" | "tie" | number): string {
  const at = kept.indexOf(current);
  const text = `${at < 0 ? 0 : at + 1} of ${kept.length}`;
  return filter === "all" ? text : `${text} (filtered)`;
}

/** The results as the clipboard gets them: name, wins and share, tab-separated, a line per row. */
export function resultsCsv(r: ReturnType<typeof results>): string {
  const rows = r.rows.map((x) => [x.name, x.wins, `${x.pct}%`]);
  if (r.ties > 0) rows.push(["Ties", r.ties, `${r.tiesPct}%`]);
  return rows.map((row) => row.join("\t")).join("\n");
}

/** Where the previous and next buttons (and the arrow keys) lead among the kept comparisons. */
export function neighbours(kept: number[], current: number): { previous?: number; next?: number } {
  const at = kept.indexOf(current);
  return { previous: at > 0 ? kept[at - 1] : undefined, next: kept[at + 1] };
}
