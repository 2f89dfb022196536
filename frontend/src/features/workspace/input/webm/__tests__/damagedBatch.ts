import { mutants, type Mutant } from "../../__tests__/mutants";
import { checkRecording, usableTracks } from "../checkRecording";
import { children, concat, ID, WEBM_ERROR } from "../ebml";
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
  const count = (key: string) => (outcome.ended[key] = (outcome.ended[key] ?? 0) + 1);
  damagedWebms(args).forEach(({ how, bytes }, index) => {
    at(index);
    let out: Uint8Array;
    try {
      const result = makeSeekable(bytes);
      out = concat([result.head, ...result.media]);
      if (!Number.isFinite(result.duration)) outcome.faults.push(`${how}: duration ${result.duration}`);
    } catch (error) {
      const message = String(error);
      if (!message.includes(WEBM_ERROR) && !message.includes(CONVERGENCE_ERROR))
        outcome.faults.push(`${how}: ${message}`);
      count(message.replace(/^Error: /, "").replace(/ at \d+/, ""));
      return;
    }
    try {
      checkRecording(out);
    } catch (error) {
      outcome.faults.push(`${how}: passed as rewritten, but ${String(error)}`);
    }
    if (count("a file") % args.sampleEvery === 1 || args.sampleEvery === 1) {
      const segment = children(out, 0, out.length).find((e) => e.id === ID.Segment)!;
      const tracks = children(out, segment.dataStart, segment.end).find((e) => e.id === ID.Tracks)!;
      outcome.samples.push({ how, input: bytes, bytes: out, tracks: usableTracks(out, tracks) });
    }
  });
  return outcome;
}
