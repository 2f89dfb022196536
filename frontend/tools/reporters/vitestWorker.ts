import { writeSync } from "node:fs";
import path from "node:path";
import { afterEach, beforeEach } from "vitest";

/**
 * Written from the test's own worker, at once: Vitest sends a case's events to the reporter in
 * batches, so a case caught in a synchronous loop never reaches it, nor do the cases of its file
 * that ran before it. These lines let the test runner name the case a silent layer was in.
 * Its verdict still comes from the reporter (vitest.ts). Only when the test runner asks for them.
 */
const wanted = process.env.ORVANE_CASE_LINES === "1";
const name = (task: { file: { filepath: string }; fullTestName?: string; name: string }) =>
  `${path.relative(process.cwd(), task.file.filepath)} › ${task.fullTestName ?? task.name}`;

if (wanted) {
  beforeEach(({ task }) => {
    writeSync(1, `case start: ${name(task)}\n`);
  });
  afterEach(({ task }) => {
    writeSync(1, `case end: ${name(task)}\n`);
  });
}
