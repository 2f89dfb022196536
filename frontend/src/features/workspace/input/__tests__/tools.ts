import * as child from "node:child_process";
import { BATCH_LIMIT_MS } from "./bounded";

/**
 * The media tools the container tests run, each run with a limit of its own: a tool's run blocks
 * the test's thread, where no case limit can stop it, so a tool that hangs must fail its case,
 * named, instead of silencing the whole layer.
 */
const LIMIT = { timeout: BATCH_LIMIT_MS, killSignal: "SIGKILL" as const };

export function execFileSync(
  file: string,
  args: readonly string[],
  options: child.ExecFileSyncOptionsWithStringEncoding,
): string;
export function execFileSync(
  file: string,
  args: readonly string[],
  options?: child.ExecFileSyncOptionsWithBufferEncoding,
): Buffer;
export function execFileSync(
  file: string,
  args: readonly string[],
  options?: child.ExecFileSyncOptions,
): string | Buffer {
  return child.execFileSync(file, args, { ...LIMIT, ...options });
}

/** As node's, but a run that could not start or ran past its limit throws instead of answering. */
export function spawnSync(
  command: string,
  args: readonly string[],
  options: child.SpawnSyncOptionsWithStringEncoding,
): child.SpawnSyncReturns<string>;
export function spawnSync(
  command: string,
  args: readonly string[],
  options?: child.SpawnSyncOptionsWithBufferEncoding,
): child.SpawnSyncReturns<Buffer>;
export function spawnSync(
  command: string,
  args: readonly string[],
  options?: child.SpawnSyncOptions,
): child.SpawnSyncReturns<string | Buffer> {
  const run = child.spawnSync(command, args, { ...LIMIT, ...options });
  if (run.error) throw new Error(`${command}: ${run.error.message}`);
  return run;
}
