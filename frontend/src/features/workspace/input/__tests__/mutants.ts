/**
 * Damaged copies of a recording for the container property tests: cut short, bytes overwritten at
 * random, and sizes and counts overwritten where the structure keeps them (`marks`: offsets of
 * headers in the source). Seeded, so a failing input can be made again from its description.
 */

/** mulberry32: small, fast and good enough to pick offsets. */
export function seeded(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
}

// Sizes and counts at their edges, and EBML size fields of 1–8 bytes (0x40ff: 255 bytes; 0x01…: 8 bytes).
const WORDS = [
  0, 1, 0x7f, 0xff, 0x7fffffff, 0x80000000, 0xffffffff, 0x40ff0000, 0x01ffffff, 0x1fffffff, 0x4fffffff,
];

export interface Mutant {
  how: string;
  bytes: Uint8Array;
}

export function mutants(source: Uint8Array, marks: readonly number[], count: number, seed: number): Mutant[] {
  const random = seeded(seed);
  const below = (n: number) => Math.floor(random() * n);
  const out: Mutant[] = [];
  for (let i = 0; i < count; i++) {
    const kind = i % 4;
    if (kind === 0) {
      const length = below(source.length);
      out.push({ how: `cut to ${length} bytes`, bytes: source.slice(0, length) });
      continue;
    }
    const bytes = source.slice();
    const edits: string[] = [];
    for (let n = 1 + below(3); n > 0; n--) {
      // At a header (a few bytes either side of it), or anywhere.
      const at =
        kind === 3 || marks.length === 0
          ? below(bytes.length)
          : Math.max(0, marks[below(marks.length)] + below(24) - 4);
      const word = kind === 1 ? WORDS[below(WORDS.length)] : Math.floor(random() * 2 ** 32);
      for (let b = 0; b < 4 && at + b < bytes.length; b++) bytes[at + b] = (word >>> (24 - 8 * b)) & 0xff;
      edits.push(`${word.toString(16)} at ${at}`);
    }
    out.push({ how: edits.join(", "), bytes });
  }
  return out;
}
