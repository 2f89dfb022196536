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
