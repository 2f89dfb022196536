import { mutants } from "../../__tests__/mutants";
import { MP4_REPAIR_ERROR, repairMp4 } from "../repairMp4";

/** Damaged copies of a recording, repaired one by one in a worker (see `runBounded`). */
export interface DamagedMp4s {
  source: Uint8Array;
  marks: number[];
  count: number;
  seed: number;
}

/** Each ends in the repair's error or in a file of the input's length; anything else is a fault. */
export function repairEach({ source, marks, count, seed }: DamagedMp4s, at: (index: number) => void) {
  const ended = { errors: 0, files: 0 };
  const faults: string[] = [];
  mutants(source, marks, count, seed).forEach(({ how, bytes }, index) => {
    at(index);
    try {
      const out = repairMp4(bytes);
      if (out.bytes.length !== bytes.length)
        faults.push(`${how}: ${out.bytes.length} bytes out of ${bytes.length}`);
      if (!Number.isFinite(out.duration)) faults.push(`${how}: duration ${out.duration}`);
      ended.files++;
    } catch (error) {
      if (!String(error).includes(MP4_REPAIR_ERROR)) faults.push(`${how}: ${String(error)}`);
      ended.errors++;
    }
  });
  return { ...ended, faults };
}
