import path from "node:path";
import type {
  FullConfig,
  FullResult,
  Reporter,
  TestCase,
  TestError,
  TestResult,
} from "@playwright/test/reporter";
import { caseFailed, casePassed, caseSkipped, caseStarted, ownFrames, plain, totals } from "./caseLines";

/** Playwright's cases in the runner's line form; a retried case shows once per attempt. */
export default class CaseLines implements Reporter {
  private root = "";
  private started = Date.now();
  private readonly counts = { passed: 0, failed: 0, "passed on their second run": 0, skipped: 0 };

  onBegin(config: FullConfig) {
    this.root = config.rootDir;
    this.started = Date.now();
  }

  private name(test: TestCase) {
    const file = path.relative(this.root, test.location.file);
    const titles = test.titlePath().slice(3).filter(Boolean);
    return `${file}:${test.location.line} › ${titles.join(" › ")}`;
  }

  onTestBegin(test: TestCase) {
    caseStarted(this.name(test));
  }

  onTestEnd(test: TestCase, result: TestResult) {
    const name = this.name(test);
    if (result.status === "skipped") {
      caseSkipped(name);
      this.counts.skipped++;
    } else if (result.status === test.expectedStatus) {
      casePassed(name, result.duration);
      this.counts[result.retry > 0 ? "passed on their second run" : "passed"]++;
    } else {
      const details = result.errors.flatMap((e) => describe(e));
      if (result.status === "timedOut")
        details.unshift(`timed out after ${Math.round(result.duration / 1000)} s`);
      for (const a of result.attachments) if (a.path) details.push(`${a.name}: ${a.path}`);
      caseFailed(name, result.duration, details);
      if (result.retry >= test.retries) this.counts.failed++;
    }
  }

  onStdOut(chunk: string | Buffer) {
    process.stdout.write(plain(chunk.toString()));
  }

  onStdErr(chunk: string | Buffer) {
    process.stdout.write(plain(chunk.toString()));
  }

  onError(error: TestError) {
    process.stdout.write(`error: ${describe(error).join("\n    ")}\n`);
  }

  onEnd(result: FullResult) {
    totals({ ...this.counts }, Date.now() - this.started);
    process.stdout.write(`run: ${result.status}\n`);
  }

  printsToStdio() {
    return true;
  }
}

function describe(error: TestError): string[] {
  const where = error.location ? [`at ${error.location.file}:${error.location.line}`] : [];
  return [plain(error.message ?? String(error.value ?? "")), ...where, ...ownFrames(error.stack)];
}
