import { Worker } from "node:worker_threads";

/**
 * Property tests of the container code, run where an endless loop can be stopped: Vitest cannot
 * interrupt a synchronous loop in its own thread, so a hang there only silences the whole layer.
 * A batch runs in a worker thread with a deadline; past it the worker is terminated and the case
 * fails naming the input it was on.
 */

/** The runner's time scale (more on a small or busy machine); 1 when run by hand. */
export const TIME_SCALE = Math.max(1, Number(process.env.ORVANE_TIME_SCALE) || 1);

/** A batch's deadline, and the case's limit a little beyond it so that the deadline speaks first. */
export const BATCH_LIMIT_MS = 45_000 * TIME_SCALE;
export const CASE_LIMIT_MS = 60_000 * TIME_SCALE;

/** What a batch module exports: a function of its arguments that calls `at` before each input. */
export type Batch<A, R> = (args: A, at: (index: number) => void) => R | Promise<R>;

// The worker loads the TypeScript module through Vite's own runner, as the tests themselves are.
const WORKER = `
const { workerData, parentPort } = require("node:worker_threads");
const progress = new Int32Array(workerData.progress);
import(workerData.vite)
  .then(({ runnerImport }) => runnerImport(workerData.entry, { configFile: false, logLevel: "silent" }))
  .then(({ module }) => module[workerData.batch](workerData.args, (i) => Atomics.store(progress, 0, i)))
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
    const deadline = setTimeout(() => {
      const index = Atomics.load(new Int32Array(progress), 0);
      const on = index < 0 ? "before its first input" : `on input ${index}: ${describe(index)}`;
      reject(new Error(`${batch} did not end within ${limitMs / 1000} s, ${on}`));
      void worker.terminate();
    }, limitMs);
    worker.once("message", (message: { result?: R; error?: string }) => {
      clearTimeout(deadline);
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
