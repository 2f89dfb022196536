import { execFileSync, spawnSync } from "../__tests__/tools";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { CASE_LIMIT_MS, runBounded } from "../__tests__/bounded";
import { mutants } from "../__tests__/mutants";
import type { DamagedMp4s } from "./__tests__/damagedBatch";
import { MP4_REPAIR_ERROR, repairMp4 } from "./repairMp4";

const RECORDINGS = join(__dirname, "..", "__tests__", "recordings");
const SECONDS = 3;
const FPS = 10;

let dir: string;
const made = new Map<string, Uint8Array>();

function file(bytes: Uint8Array, name = "probe.mp4"): string {
  const path = join(dir, name);
  writeFileSync(path, bytes);
  return path;
}

/** Everything `ffmpeg -v error` says while decoding the whole file (or from `seek` seconds on). */
function decodeErrors(bytes: Uint8Array, seek?: number): string {
  const args = ["-v", "error", ...(seek === undefined ? [] : ["-ss", seek.toFixed(3)]), "-i", file(bytes)];
  return spawnSync("ffmpeg", [...args, "-f", "null", "-"], { encoding: "utf8" }).stderr;
}

const errorCount = (bytes: Uint8Array) => decodeErrors(bytes).split("\n").filter(Boolean).length;

function probed(bytes: Uint8Array) {
  const out = execFileSync(
    "ffprobe",
    ["-v", "error", "-of", "json", "-count_frames", "-select_streams", "v:0"].concat([
      "-show_entries",
      "format=duration:stream=nb_read_frames",
      file(bytes),
    ]),
    { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] },
  );
  const json = JSON.parse(out) as {
    format: { duration?: string };
    streams: Array<{ nb_read_frames: string }>;
  };
  return { duration: Number(json.format.duration), frames: Number(json.streams[0].nb_read_frames) };
}

// A box reader of the test's own, to lay files out and to check where their offsets point.
interface TestBox {
  type: string;
  start: number;
  dataStart: number;
  end: number;
}

const view = (bytes: Uint8Array) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
const u64 = (bytes: Uint8Array, at: number) =>
  view(bytes).getUint32(at) * 2 ** 32 + view(bytes).getUint32(at + 4);

function list(bytes: Uint8Array, from = 0, to = bytes.length): TestBox[] {
  const out: TestBox[] = [];
  for (let at = from; at < to;) {
    const small = view(bytes).getUint32(at);
    const size = small === 1 ? u64(bytes, at + 8) : small;
    const type = new TextDecoder().decode(bytes.subarray(at + 4, at + 8));
    out.push({ type, start: at, dataStart: at + (small === 1 ? 16 : 8), end: at + size });
    at += size;
  }
  return out;
}

/** The boxes reached from the top level by a path of types, e.g. ["moof", "traf", "tfhd"]. */
function find(bytes: Uint8Array, path: string[]): TestBox[] {
  let level = list(bytes);
  for (const [i, type] of path.entries()) {
    const here = level.filter((b) => b.type === type);
    if (i === path.length - 1) return here;
    level = here.flatMap((b) => list(bytes, b.dataStart, b.end));
  }
  return [];
}

interface AbsoluteOffset {
  at: number;
  width: 8 | 4;
  kind: "data" | "moof";
  value: number;
  /** What it addresses: for a tfhd base offset, the first sample of its trun. */
  target: number;
}

/** The absolute offsets of a file: tfhd base offsets (flag 0x01) and tfra moof offsets. */
function absoluteOffsets(bytes: Uint8Array): AbsoluteOffset[] {
  const out: AbsoluteOffset[] = [];
  for (const traf of find(bytes, ["moof", "traf"])) {
    const fields = list(bytes, traf.dataStart, traf.end);
    const tfhd = fields.find((b) => b.type === "tfhd")!;
    if (!(bytes[tfhd.dataStart + 3] & 0x01)) continue;
    const value = u64(bytes, tfhd.dataStart + 8);
    const trun = fields.find((b) => b.type === "trun" && bytes[b.dataStart + 3] & 0x01);
    const target = value + (trun ? view(bytes).getInt32(trun.dataStart + 8) : 0);
    out.push({ at: tfhd.dataStart + 8, width: 8, kind: "data", value, target });
  }
  for (const tfra of find(bytes, ["mfra", "tfra"])) {
    const wide = bytes[tfra.dataStart] === 1;
    const sizes = view(bytes).getUint32(tfra.dataStart + 8);
    const tail = ((sizes >> 4) & 3) + ((sizes >> 2) & 3) + (sizes & 3) + 3;
    let at = tfra.dataStart + 16;
    for (let n = view(bytes).getUint32(tfra.dataStart + 12); n > 0; n--) {
      const o = at + (wide ? 8 : 4);
      const value = wide ? u64(bytes, o) : view(bytes).getUint32(o);
      out.push({ at: o, width: wide ? 8 : 4, kind: "moof", value, target: value });
      at += (wide ? 16 : 8) + tail;
    }
  }
  return out;
}

/** What an absolute offset or a sidx reference hits, when it hits nothing it should. */
function offsetFaults(bytes: Uint8Array): string[] {
  const top = list(bytes);
  const faults: string[] = [];
  for (const o of absoluteOffsets(bytes)) {
    const hit = top.find((b) => b.start <= o.target && o.target < b.end);
    const right =
      o.kind === "moof"
        ? hit?.start === o.target && hit.type === "moof"
        : hit?.type === "mdat" && o.target >= hit.dataStart;
    if (!right) faults.push(`${o.kind} offset ${o.target} hits ${hit?.type ?? "nothing"}`);
  }
  for (const sidx of top.filter((b) => b.type === "sidx")) {
    const wide = bytes[sidx.dataStart] === 1;
    const firstOffset = sidx.dataStart + (wide ? 20 : 16);
    let to = sidx.end + (wide ? u64(bytes, firstOffset) : view(bytes).getUint32(firstOffset));
    const countAt = firstOffset + (wide ? 8 : 4) + 2;
    for (let n = view(bytes).getUint16(countAt), at = countAt + 2; n > 0; n--, at += 12) {
      const hit = top.find((b) => b.start === to);
      if (hit?.type !== "moof") faults.push(`sidx reference ${to} hits ${hit?.type ?? "no box start"}`);
      to += view(bytes).getUint32(at) & 0x7fffffff;
    }
  }
  return faults;
}

/**
 * The top-level boxes of `source` in a new order (a box may come twice), with its absolute offsets
 * moved to where their boxes went (to a box's last copy), as a recorder writing that layout would.
 */
function relayout(source: Uint8Array, order: number[]): Uint8Array {
  const boxes = list(source);
  const parts = order.map((i) => source.subarray(boxes[i].start, boxes[i].end));
  const out = new Uint8Array(Buffer.concat(parts));
  const placed = new Map<number, number>();
  order.reduce((at, i) => (placed.set(i, at), at + boxes[i].end - boxes[i].start), 0);
  for (const o of absoluteOffsets(out)) {
    const i = boxes.findIndex((b) => b.start <= o.target && o.target < b.end);
    const to = placed.get(i)! + o.target - boxes[i].start + (o.value - o.target);
    if (o.width === 8) {
      view(out).setUint32(o.at, Math.floor(to / 2 ** 32));
      view(out).setUint32(o.at + 4, to % 2 ** 32);
    } else view(out).setUint32(o.at, to);
  }
  return out;
}

/** Indexes of the top-level boxes of `source` of a type, in order. */
const indexes = (source: Uint8Array, type: string) =>
  list(source).flatMap((b, i) => (b.type === type ? [i] : []));

function ffmpeg(name: string, ...args: string[]): Uint8Array {
  const path = join(dir, `${name}.mp4`);
  execFileSync("ffmpeg", [
    ...["-v", "error", "-y", "-f", "lavfi", "-i", `testsrc=size=160x120:rate=${FPS}`, "-t", String(SECONDS)],
    ...["-c:v", "libx264", "-profile:v", "baseline", "-g", String(FPS), "-pix_fmt", "yuv420p", ...args, path],
  ]);
  return new Uint8Array(readFileSync(path));
}

interface Layout {
  name: string;
  input: () => Uint8Array;
  /** The frames the file holds, each once. */
  frames: number;
  /** The top-level boxes the repair turns into `free` boxes, by their old type. */
  freed: string[];
  /** No repair needed: the output is the input, byte for byte. */
  unchanged?: boolean;
}

// Offsets relative to each moof (the recorder's own), absolute (ffmpeg's default fragments, with
// mfra), with a sidx; the recorder's faults put in by hand; and files that need no repair.
const LAYOUTS: Layout[] = [
  {
    // Recorded once by WebKitGTK 2.50 (canvas, 3 s, H.264 through openh264): two ftyp, the last
    // fragment's moof written twice, a zero duration in its headers. Five fragments: 4 × 17 + 6.
    name: "recorded by WebKit",
    input: () => new Uint8Array(readFileSync(join(RECORDINGS, "webkit-mp4-as-recorded.mp4"))),
    frames: 74,
    freed: ["ftyp", "moof"],
  },
  {
    name: "ffmpeg's fragments (absolute offsets, mfra), broken as WebKit breaks them",
    input: () => {
      const source = made.get("absolute")!;
      const [ftyp, moov, ...rest] = list(source).keys();
      const last = indexes(source, "moof").at(-1)!;
      return relayout(source, [ftyp, ftyp, moov, ...rest.flatMap((i) => (i === last ? [i, i] : [i]))]);
    },
    frames: SECONDS * FPS,
    freed: ["ftyp", "moof"],
  },
  {
    name: "ffmpeg's fragments (relative to their moof), every moof written twice",
    input: () => {
      const source = made.get("relative")!;
      return relayout(
        source,
        list(source).flatMap((b, i) => (b.type === "moof" ? [i, i] : [i])),
      );
    },
    frames: SECONDS * FPS,
    freed: ["moof", "moof", "moof"],
  },
  {
    name: "ffmpeg's fragments (absolute offsets) laid out moof moof mdat mdat",
    input: () => {
      const source = made.get("absolute")!;
      const [ftyp, moov, moof1, mdat1, moof2, mdat2, ...rest] = list(source).keys();
      return relayout(source, [ftyp, moov, moof1, moof2, mdat1, mdat2, ...rest]);
    },
    frames: SECONDS * FPS,
    freed: [],
  },
  {
    name: "ffmpeg's fragments behind a global sidx",
    input: () => made.get("sidx")!,
    frames: SECONDS * FPS,
    freed: [],
  },
  {
    name: "a plain MP4",
    input: () => made.get("plain")!,
    frames: SECONDS * FPS,
    freed: [],
    unchanged: true,
  },
  {
    name: "a faststart MP4",
    input: () => made.get("faststart")!,
    frames: SECONDS * FPS,
    freed: [],
    unchanged: true,
  },
  {
    name: "ffmpeg's fragments after a first one in the moov, durations given",
    input: () => made.get("moov first")!,
    frames: SECONDS * FPS,
    freed: [],
    unchanged: true,
  },
  {
    name: "a WebKit recording repaired once",
    input: () =>
      repairMp4(new Uint8Array(readFileSync(join(RECORDINGS, "webkit-mp4-as-recorded.mp4")))).bytes,
    frames: 74,
    freed: [],
    unchanged: true,
  },
];

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "mp4-"));
  made.set("absolute", ffmpeg("absolute", "-movflags", "frag_keyframe+empty_moov"));
  made.set("relative", ffmpeg("relative", "-movflags", "frag_keyframe+empty_moov+default_base_moof"));
  // ffmpeg 5.1 leaves absolute base offsets wrong behind a global sidx: relative ones here.
  made.set("sidx", ffmpeg("sidx", "-movflags", "frag_keyframe+empty_moov+default_base_moof+global_sidx"));
  made.set("plain", ffmpeg("plain"));
  made.set("faststart", ffmpeg("faststart", "-movflags", "faststart"));
  made.set("moov first", ffmpeg("moov-first", "-movflags", "frag_keyframe"));
}, CASE_LIMIT_MS);

afterAll(() => rmSync(dir, { recursive: true, force: true }));

/** The movie header's duration in seconds. */
function headerSeconds(bytes: Uint8Array): number {
  const mvhd = find(bytes, ["moov", "mvhd"])[0];
  const at = mvhd.dataStart;
  return bytes[at] === 1
    ? u64(bytes, at + 24) / view(bytes).getUint32(at + 20)
    : view(bytes).getUint32(at + 16) / view(bytes).getUint32(at + 12);
}

// The repair is tested against the recorder's fixture: it must still show every fault it is for.
it(
  "finds the recorder's fixture broken as it comes: two ftyp, a doubled moof, decode errors, a duration of 0",
  () => {
    const input = LAYOUTS[0].input();
    const types = list(input).map((b) => b.type);
    expect(types.filter((t) => t === "ftyp")).toHaveLength(2);
    const moofs = list(input).filter((b) => b.type === "moof");
    const doubled = moofs.some(
      (b, i) =>
        i > 0 &&
        Buffer.from(input.subarray(b.start, b.end)).equals(
          input.subarray(moofs[i - 1].start, moofs[i - 1].end),
        ),
    );
    expect(doubled).toBe(true);
    expect(decodeErrors(input)).toMatch(/NAL|Invalid data/);
    expect(headerSeconds(input)).toBe(0);
    expect(headerSeconds(repairMp4(input).bytes)).toBeGreaterThan(SECONDS - 0.25);
  },
  CASE_LIMIT_MS,
);

// ffmpeg decodes every frame: give it time on a busy machine.
describe.each(LAYOUTS)("an MP4 $name, repaired", { timeout: CASE_LIMIT_MS }, (layout) => {
  it("decodes and seeks with every frame once, no errors and its length", () => {
    const input = layout.input();
    const { bytes, duration } = repairMp4(input);
    const facts = probed(bytes);
    expect(facts.frames).toBe(layout.frames);
    expect(decodeErrors(bytes)).toBe("");
    expect(decodeErrors(bytes, duration * 0.6)).toBe("");
    expect(errorCount(bytes)).toBeLessThanOrEqual(errorCount(input));
    expect(Math.abs(duration - SECONDS)).toBeLessThan(0.25);
    expect(Math.abs(facts.duration - duration)).toBeLessThan(0.1);
  });

  it("moves no byte: the boxes stay where they were, their offsets true, the media untouched", () => {
    const input = layout.input();
    const { bytes } = repairMp4(input);
    expect(bytes.length).toBe(input.length);
    if (layout.unchanged) expect(Buffer.from(bytes).equals(Buffer.from(input))).toBe(true);
    const before = list(input);
    const after = list(bytes);
    expect(after.map((b) => [b.start, b.end])).toEqual(before.map((b) => [b.start, b.end]));
    const changed = before.flatMap((b, i) =>
      after[i].type === b.type ? [] : [`${b.type} → ${after[i].type}`],
    );
    expect(changed).toEqual(layout.freed.map((type) => `${type} → free`));
    // Outside the moov (where durations are filled in), only those types differ.
    const restored = bytes.slice();
    for (const b of before) restored.set(input.subarray(b.start + 4, b.start + 8), b.start + 4);
    const moov = before.find((b) => b.type === "moov")!;
    const outsideMoov = (b: Uint8Array) => Buffer.concat([b.subarray(0, moov.start), b.subarray(moov.end)]);
    expect(outsideMoov(restored).equals(outsideMoov(input))).toBe(true);
    expect(offsetFaults(input)).toEqual([]);
    expect(offsetFaults(bytes)).toEqual([]);
  });
});

const typeOf = (box: Uint8Array) => new TextDecoder().decode(box.subarray(4, 8));

// A movie of the test's own, as small as a hostile file can be: one track, one fragment.
const ascii = (s: string) => new TextEncoder().encode(s);
const u32 = (...values: number[]) => {
  const out = new Uint8Array(4 * values.length);
  values.forEach((v, i) => view(out).setUint32(4 * i, v));
  return out;
};
const box = (type: string, ...parts: Uint8Array[]) => {
  const body = Buffer.concat(parts);
  return new Uint8Array(Buffer.concat([u32(8 + body.length), ascii(type), body]));
};
const full = (type: string, flags: number, ...parts: Uint8Array[]) => box(type, u32(flags), ...parts);

function movie({ count = 16, trunFlags = 0x001, trexSize = 1, mdatSize = 16 } = {}) {
  const moov = box(
    "moov",
    full("mvhd", 0, u32(0, 0, 1000, 0)),
    box("trak", full("tkhd", 0, u32(0, 0, 1, 0, 0)), box("mdia", full("mdhd", 0, u32(0, 0, 1000, 0)))),
    box("mvex", full("trex", 0, u32(1, 1, 1, trexSize, 0))),
  );
  const moof = (dataOffset: number) =>
    box(
      "moof",
      full("mfhd", 0, u32(1)),
      box("traf", full("tfhd", 0, u32(1)), full("trun", trunFlags, u32(count, dataOffset))),
    );
  const data = box("mdat", new Uint8Array(mdatSize));
  const ftyp = box("ftyp", ascii("isom"), u32(0x200), ascii("isomiso2"));
  return new Uint8Array(Buffer.concat([ftyp, moov, moof(moof(0).length + 8), data]));
}

describe("bytes the repair cannot make sense of", () => {
  const recorded = () => new Uint8Array(readFileSync(join(RECORDINGS, "webkit-mp4-as-recorded.mp4")));
  const top = (bytes: Uint8Array) => list(bytes).map((b) => bytes.subarray(b.start, b.end));
  const join_ = (parts: Uint8Array[]) => new Uint8Array(Buffer.concat(parts));

  it("repairs the test's own small movie: sixteen one-byte samples of 1 ms", () => {
    expect(repairMp4(movie()).duration).toBeCloseTo(0.016, 6);
  });

  it.each([
    ["no MP4 at all", () => ascii("not a video, just some text")],
    ["empty", () => new Uint8Array(0)],
    ["cut inside a box", () => recorded().subarray(0, recorded().length - 100)],
    ["without its moov", () => join_(top(recorded()).filter((b) => typeOf(b) !== "moov"))],
    ["a moov without samples and no fragments", () => join_(top(recorded()).slice(0, 3))],
    // Counts without entries are bounded by the media they claim, never walked.
    [
      "2^32−1 samples without per-sample fields, of no bytes",
      () => movie({ count: 2 ** 32 - 1, trexSize: 0 }),
    ],
    [
      "2^32−1 samples without per-sample fields, far more than the mdat holds",
      () => movie({ count: 2 ** 32 - 1 }),
    ],
    [
      "2^32−1 per-sample entries in a trun of a few bytes",
      () => movie({ count: 2 ** 32 - 1, trunFlags: 0x101 }),
    ],
    ["samples past the end of their mdat", () => movie({ mdatSize: 15 })],
    [
      "a 64-bit box size past the end of the file",
      () => join_([top(recorded())[0], u32(1), ascii("free"), u32(0xffff, 0)]),
    ],
  ])("fail the recording: %s", (_, bytes) => {
    expect(() => repairMp4(bytes())).toThrow(MP4_REPAIR_ERROR);
  });
});

// Every damaged recording ends, in the repair's own error or in a file of the same length; each
// batch runs in a worker, so that an input the repair never finishes fails its case by name.
describe("damaged recordings", { timeout: CASE_LIMIT_MS }, () => {
  it.each([
    "recorded by WebKit",
    "ffmpeg's fragments (absolute offsets, mfra), broken as WebKit breaks them",
  ])("%s: each of 3000 ends in the repair's error or a file", async (name) => {
    const source = LAYOUTS.find((l) => l.name === name)!.input();
    const marks = [
      ["ftyp"],
      ["moov", "mvhd"],
      ["moov", "trak", "tkhd"],
      ["moov", "trak", "mdia", "mdhd"],
      ["moov", "mvex", "trex"],
      ["moof", "traf", "tfhd"],
      ["moof", "traf", "tfdt"],
      ["moof", "traf", "trun"],
      ["mdat"],
      ["mfra", "tfra"],
    ].flatMap((path) => find(source, path).map((b) => b.start));
    const args: DamagedMp4s = { source, marks, count: 3000, seed: 34 };
    const ended = await runBounded<DamagedMp4s, { errors: number; files: number; faults: string[] }>(
      join(__dirname, "__tests__", "damagedBatch.ts"),
      "repairEach",
      args,
      (index) => mutants(source, marks, args.count, args.seed)[index].how,
    );
    expect(ended.faults).toEqual([]);
    expect(ended.errors).toBeGreaterThan(0);
    expect(ended.files).toBeGreaterThan(0);
  });
});
