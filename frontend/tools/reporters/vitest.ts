import path from "node:path";
import type { Reporter, TestCase, TestModule } from "vitest/node";
import type { SerializedError, UserConsoleLog } from "vitest";
import { caseFailed, casePassed, caseSkipped, ownFrames, plain, totals } from "./caseLines";

/** Vitest's cases in the runner's line form; each case's start is written by its worker (vitestWorker.ts). */
export default class CaseLines implements Reporter {
  private readonly started = Date.now();
  private readonly counts = { passed: 0, failed: 0, skipped: 0 };

  private name(test: TestCase) {
    return `${path.relative(process.cwd(), test.module.moduleId)} › ${test.fullName}`;
  }

  onTestCaseResult(test: TestCase) {
    const result = test.result();
    const ms = test.diagnostic()?.duration ?? 0;
    if (result.state === "passed") {
      casePassed(this.name(test), ms);
      this.counts.passed++;
    } else if (result.state === "failed") {
      caseFailed(this.name(test), ms, result.errors.flatMap(describe));
      this.counts.failed++;
    } else {
      caseSkipped(this.name(test));
      this.counts.skipped++;
    }
  }

  onUserConsoleLog(log: UserConsoleLog) {
    process.stdout.write(plain(log.content).endsWith("\n") ? plain(log.content) : `${plain(log.content)}\n`);
  }

  onTestRunEnd(modules: ReadonlyArray<TestModule>, errors: ReadonlyArray<SerializedError>) {
    // A file that fails before any case runs (an import error) has no case to carry it.
    for (const module of modules) {
      for (const error of module.errors()) {
        caseFailed(path.relative(process.cwd(), module.moduleId), 0, describe(error));
        this.counts.failed++;
      }
    }
    for (const error of errors) process.stdout.write(`error: ${describe(error).join("\n    ")}\n`);
    totals(this.counts, Date.now() - this.started);
  }
}

function describe(error: SerializedError & { diff?: string }): string[] {
  return [
    `${error.name ? `${error.name}: ` : ""}${error.message}`,
    ...(error.diff ? [error.diff] : []),
    ...ownFrames(error.stack),
  ];
}
