import { mutants, type Mutant } from "../../__tests__/mutants";
import { checkRecording, usableTracks } from "../checkRecording";
import { children, concat, ID, TOO_DEEP, WEBM_ERROR } from "../ebml";
import { DEEP_CASES, deepInput, describeCase, nests } from "./deepNesting";
import { headMutants } from "./headMutants";
import { CONVERGENCE_ERROR, makeSeekable } from "../makeSeekable";

/** Damaged copies of a recording, rewritten one by one in a worker (see `runBounded`). */
export interface DamagedWebms {
  source: Uint8Array;
  /** "bytes": cut and overwritten anywhere or at `marks`; "head": the head's elements changed. */
  kind: "bytes" | "head";
  marks: number[];
  count: number;
  seed: number;
  /** Every how many-th success is handed back for a player to read. */
  sampleEvery: number;
}

export interface DamagedOutcome {
  /** Inputs by how they ended: "a file", or the error's reason without its offsets. */
  ended: Record<string, number>;
  faults: string[];
  samples: Array<{ how: string; input: Uint8Array; bytes: Uint8Array; tracks: number }>;
}

export function damagedWebms(args: Omit<DamagedWebms, "sampleEvery">): Mutant[] {
  return args.kind === "head"
    ? headMutants(args.source, args.count, args.seed)
    : mutants(args.source, args.marks, args.count, args.seed);
}

/** Each ends in the rewrite's error or in a file that passes its own check; anything else is a fault. */
export function rewriteEach(args: DamagedWebms, at: (index: number) => void): DamagedOutcome {
  const outcome: DamagedOutcome = { ended: {}, faults: [], samples: [] };
  damagedWebms(args).forEach(({ how, bytes }, index) => {
    at(index);
    rewriteOne(how, bytes, outcome, args.sampleEvery);
  });
  return outcome;
}

export interface NestedWebms {
  source: Uint8Array;
  depth: number;
  sampleEvery: number;
}

/**
 * Every case of `DEEP_CASES` in `source`: as `rewriteEach`, and where the reader sees nesting,
 * anything but the error that refuses it is a fault.
 */
export function rewriteNested(
  { source, depth, sampleEvery }: NestedWebms,
  at: (index: number) => void,
): DamagedOutcome {
  const outcome: DamagedOutcome = { ended: {}, faults: [], samples: [] };
  DEEP_CASES.forEach((deep, index) => {
    at(index);
    const how = describeCase(deep, depth);
    const ended = rewriteOne(how, deepInput(source, deep, depth), outcome, sampleEvery);
    if (nests(deep) && !ended.startsWith(`${WEBM_ERROR}: ${TOO_DEEP}`))
      outcome.faults.push(`${how}: not refused as too deep, ended in ${ended}`);
  });
  return outcome;
}

/** How one input ended ("a file", or the error's reason without its offset), counted in `outcome`. */
function rewriteOne(how: string, bytes: Uint8Array, outcome: DamagedOutcome, sampleEvery: number): string {
  const count = (key: string) => (outcome.ended[key] = (outcome.ended[key] ?? 0) + 1);
  let out: Uint8Array;
  try {
    const result = makeSeekable(bytes);
    out = concat([result.head, ...result.media]);
    if (!Number.isFinite(result.duration)) outcome.faults.push(`${how}: duration ${result.duration}`);
  } catch (error) {
    const message = String(error);
    if (!message.includes(WEBM_ERROR) && !message.includes(CONVERGENCE_ERROR))
      outcome.faults.push(`${how}: ${message}`);
    const reason = message.replace(/^Error: /, "").replace(/ at \d+/, "");
    count(reason);
    return reason;
  }
  try {
    checkRecording(out);
  } catch (error) {
    outcome.faults.push(`${how}: passed as rewritten, but ${String(error)}`);
  }
  if (count("a file") % sampleEvery === 1 || sampleEvery === 1) {
    const segment = children(out, 0, out.length).find((e) => e.id === ID.Segment)!;
    const tracks = children(out, segment.dataStart, segment.end).find((e) => e.id === ID.Tracks)!;
    outcome.samples.push({ how, input: bytes, bytes: out, tracks: usableTracks(out, tracks) });
  }
  return "a file";
}
