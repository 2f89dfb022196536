/**
 * The line form both test reporters write, one line per case as it starts and as it ends, so the
 * test runner (scripts/cases.py) can tell which case was running when a layer was stopped, which
 * failed and why, and which passed only on a second run. A failure's message follows its line,
 * indented four spaces, so it is in the log the moment it happens.
 */

// eslint-disable-next-line no-control-regex
const ANSI = /\x1b\[[0-9;?]*[ -/]*[@-~]/g;

export const plain = (text: string) => text.replace(ANSI, "");

const seconds = (ms: number) => `${(ms / 1000).toFixed(1)} s`;

function write(line: string) {
  process.stdout.write(`${line}\n`);
}

export const caseStarted = (name: string) => write(`case start: ${name}`);
export const casePassed = (name: string, ms: number) => write(`case ok: ${name} (${seconds(ms)})`);
export const caseSkipped = (name: string) => write(`case skipped: ${name}`);

export function caseFailed(name: string, ms: number, details: readonly string[]) {
  write(`case FAILED: ${name} (${seconds(ms)})`);
  const lines = details.flatMap((d) => plain(d).split("\n")).filter((l) => l.trim() !== "");
  for (const line of lines.length ? lines : ["(no message)"]) write(`    ${line}`);
}

/** The first frames of a stack that are the project's own, not the test tools'. */
export function ownFrames(stack: string | undefined, most = 4): string[] {
  return (stack ?? "")
    .split("\n")
    .filter((l) => /^\s*at .*\//.test(l) && !/node_modules|node:|<anonymous>/.test(l))
    .slice(0, most)
    .map((l) => l.trim());
}

export function totals(counts: Record<string, number>, ms: number) {
  const parts = Object.entries(counts)
    .filter(([, n]) => n > 0)
    .map(([what, n]) => `${n} ${what}`);
  write(`cases: ${parts.join(", ") || "none"} (${seconds(ms)})`);
}
