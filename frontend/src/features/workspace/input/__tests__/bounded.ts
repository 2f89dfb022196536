import { Worker } from "node:worker_threads";
import { scaled } from "@/test/timeScale";

/**
 * Property tests of the container code, run where an endless loop can be stopped: Vitest cannot
 * interrupt a synchronous loop in its own thread, so a hang there only silences the whole layer.
 * A batch runs in a worker thread with a deadline; past it the worker is terminated and the case
 * fails naming the input it was on.
 */

/**
 * A batch's deadline, counted from when its module has loaded (loading has one of its own, as
 * long), and the case's limit beyond both, so that the deadlines speak first. A batch took up to
 * 32 s beside a whole test run on eight cores, and a run that starts on a quiet machine reads a
 * time scale near 1, so they start well above that; they stop at the runner's cap for an interface
 * unit (300 s), so that a hang still ends inside CI's budget.
 */
export const BATCH_LIMIT_MS = scaled(120_000, 140_000);
export const CASE_LIMIT_MS = scaled(280_000, 300_000);

/** What a batch module exports: a function of its arguments that calls `at` before each input. */
export type Batch<A, R> = (args: A, at: (index: number) => void) => R | Promise<R>;

// The worker loads the TypeScript module through Vite's own runner, as the tests themselves are.
const WORKER = `
const { workerData, parentPort } = require("node:worker_threads");
const progress = new Int32Array(workerData.progress);
import(workerData.vite)
  .then(({ runnerImport }) => runnerImport(workerData.entry, { configFile: false, logLevel: "silent" }))
  .then(({ module }) => {
    parentPort.postMessage({ loaded: true });
    return module[workerData.batch](workerData.args, (i) => Atomics.store(progress, 0, i));
  })
  .then((result) => parentPort.postMessage({ result }))
  .catch((error) => parentPort.postMessage({ error: String((error && error.stack) || error) }));
`;

/**
 * Runs the export `batch` of the module at `entry` (a path) on `args` in a worker; `describe`
 * names the input of an index for the failure of a batch that does not end in time.
 */
export function runBounded<A, R>(
  entry: string,
  batch: string,
  args: A,
  describe: (index: number) => string,
  limitMs = BATCH_LIMIT_MS,
): Promise<R> {
  const progress = new SharedArrayBuffer(4);
  new Int32Array(progress)[0] = -1;
  const worker = new Worker(WORKER, {
    eval: true,
    workerData: { vite: import.meta.resolve("vite"), entry, batch, args, progress },
  });
  return new Promise<R>((resolve, reject) => {
    let deadline: ReturnType<typeof setTimeout>;
    const stop = (what: string) => () => {
      const index = Atomics.load(new Int32Array(progress), 0);
      const on = index < 0 ? what : `on input ${index}: ${describe(index)}`;
      reject(new Error(`${batch} did not end within ${limitMs / 1000} s, ${on}`));
      void worker.terminate();
    };
    deadline = setTimeout(stop("loading its module"), limitMs);
    worker.on("message", (message: { loaded?: true; result?: R; error?: string }) => {
      clearTimeout(deadline);
      if (message.loaded) {
        deadline = setTimeout(stop("before its first input"), limitMs);
        return;
      }
      void worker.terminate();
      if (message.error !== undefined) reject(new Error(message.error));
      else resolve(message.result as R);
    });
    worker.once("error", (error) => {
      clearTimeout(deadline);
      reject(error);
    });
  });
}
