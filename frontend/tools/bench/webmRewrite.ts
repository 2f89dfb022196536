import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import {
  concat,
  element,
  ID,
  idBytes,
  uintElement,
  UNKNOWN_SIZE,
} from "../../src/features/workspace/input/webm/ebml";
import { deepInput, type DeepCase } from "../../src/features/workspace/input/webm/__tests__/deepNesting";

/**
 * The WebM rewrite's time, input by input: long real recordings of two muxers, and damaged ones
 * of each kind whose walk was once quadratic (nesting thousands deep, SeekHead entries into a run
 * of unknown sizes, thousands of track numbers) or that is the densest in elements (tiny clusters).
 * Goals: a nest takes no longer than a real recording of its size would (the long recordings' time
 * per MB, but at least the small real recording's time). The dense kinds cost per element, and a
 * real recording has a thousand times fewer elements per MB, so theirs is to stay linear: at four
 * times the size, at most 1.5 times the smaller one's time per MB. A figure, not a test: it fails
 * nothing.
 *
 *   node tools/bench/webm-rewrite.mjs [--rewrite DIR] [--recording FILE]...
 *
 * --rewrite: the folder of makeSeekable.ts to measure (another checkout's, to compare);
 * --recording: long recordings to use instead of making them (which takes a minute or two).
 */

const FRONTEND = resolve(import.meta.dirname, "..", "..");
const WEBM = join(FRONTEND, "src/features/workspace/input/webm");
const CHROMIUM = join(
  FRONTEND,
  "src/features/workspace/input/__tests__/recordings/chromium-webm-timeslice.webm",
);

type Rewrite = (bytes: Uint8Array) => unknown;

interface Input {
  name: string;
  bytes: Uint8Array;
  real?: "long" | "short";
}

/** Four minutes of 720p VP8 at 1.5 Mb/s with Opus, live (unknown sizes), as ffmpeg and GStreamer write it. */
function longRecordings(dir: string): Input[] {
  const ffmpeg = join(dir, "ffmpeg.webm");
  execFileSync("ffmpeg", [
    ...["-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30"],
    ...["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "240"],
    ...["-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "1500k", "-g", "60"],
    ...["-c:a", "libopus", "-live", "1", "-cluster_time_limit", "5000", "-f", "webm", ffmpeg],
  ]);
  const gst = join(dir, "gst.webm");
  execFileSync("gst-launch-1.0", [
    "-q",
    ...["videotestsrc", "num-buffers=7200", "!", "video/x-raw,width=1280,height=720,framerate=30/1"],
    ...["!", "vp8enc", "deadline=1", "cpu-used=8", "target-bitrate=1500000", "keyframe-max-dist=60"],
    ...["!", "webmmux", "name=mux", "streamable=true", "!", "filesink", `location=${gst}`],
    ...["audiotestsrc", "num-buffers=11250", "!", "audioconvert", "!", "opusenc", "!", "mux."],
  ]);
  return [
    { name: "ffmpeg, live, 4 min", bytes: new Uint8Array(readFileSync(ffmpeg)), real: "long" },
    { name: "GStreamer, live, 4 min", bytes: new Uint8Array(readFileSync(gst)), real: "long" },
  ];
}

const TEXT = new TextEncoder();
const HEADER = element(ID.EBML, element(0x4282, TEXT.encode("webm")));
const TRACK = element(
  ID.TrackEntry,
  uintElement(ID.TrackNumber, 1),
  uintElement(ID.TrackType, 1),
  element(ID.CodecID, TEXT.encode("V_VP8")),
);
/** A keyframe of `track` (below 16,384). */
const block = (track: number) =>
  element(
    ID.SimpleBlock,
    Uint8Array.from([...(track < 127 ? [0x80 | track] : [0x40 | (track >> 8), track & 0xff]), 0, 0, 0x80, 0]),
  );
const recording = (parts: readonly Uint8Array[]) =>
  concat([HEADER, idBytes(ID.Segment), UNKNOWN_SIZE, ...parts]);

/** Each entry points at a different unknown-size Void, every one of which reaches the cluster. */
function seeksIntoUnknownSizes(count: number): Uint8Array {
  const seek = (at: number) =>
    element(
      ID.Seek,
      element(ID.SeekID, idBytes(ID.Info)),
      element(ID.SeekPosition, Uint8Array.of(at >>> 24, at >>> 16, at >>> 8, at)),
    );
  const tracks = element(ID.Tracks, TRACK);
  const seekHeadLength = concat([idBytes(ID.SeekHead), UNKNOWN_SIZE.subarray(0, 4)]).length;
  const first = seekHeadLength + count * seek(0).length + tracks.length;
  // Known-size Voids, each holding an unknown-size Void's header: ec 82 [ec ff].
  const run = new Uint8Array(4 * count).map((_, i) => [0xec, 0x82, 0xec, 0xff][i % 4]);
  const entries = Array.from({ length: count }, (_, i) => seek(first + 4 * i + 2));
  const body = concat(entries);
  const seekHead = concat([
    idBytes(ID.SeekHead),
    Uint8Array.of(0x10, body.length >> 16, body.length >> 8, body.length),
    body,
  ]);
  return recording([seekHead, tracks, run, element(ID.Cluster, uintElement(ID.Timecode, 0), block(1))]);
}

function manyTracks(count: number): Uint8Array {
  const entry = (n: number) =>
    element(
      ID.TrackEntry,
      uintElement(ID.TrackNumber, n),
      uintElement(ID.TrackType, 1),
      element(ID.CodecID, TEXT.encode("V_VP8")),
    );
  const numbers = Array.from({ length: count }, (_, i) => i + 1);
  return recording([
    concat([idBytes(ID.Tracks), UNKNOWN_SIZE, ...numbers.map(entry)]),
    concat([idBytes(ID.Cluster), UNKNOWN_SIZE, uintElement(ID.Timecode, 0), ...numbers.map(block)]),
  ]);
}

function tinyClusters(count: number): Uint8Array {
  const clusters = Array.from({ length: count }, (_, i) =>
    element(ID.Cluster, uintElement(ID.Timecode, i), block(1)),
  );
  return recording([element(ID.Tracks, TRACK), ...clusters]);
}

function nests(chromium: Uint8Array): Input[] {
  const deep = (depth: number, c: DeepCase, what: string): Input => ({
    name: `${what}, ${depth.toLocaleString("en")} deep`,
    bytes: deepInput(chromium, c, depth),
  });
  const tag: DeepCase = { id: 0x7373, sizes: "unknown", place: "before the first cluster" };
  return [
    ...[1_000, 10_000, 100_000].map((d) => deep(d, tag, "Tags of unknown size before the first cluster")),
    deep(100_000, { ...tag, sizes: "known" }, "Tags of known size before the first cluster"),
    deep(
      100_000,
      { id: ID.BlockGroup, sizes: "unknown", place: "in the first cluster" },
      "BlockGroups of unknown size in a cluster",
    ),
  ];
}

/** Each kind at two sizes, the larger four times the smaller. */
function dense(): Array<[Input, Input]> {
  const pair = (sizes: [number, number], name: (n: string) => string, make: (n: number) => Uint8Array) =>
    sizes.map((n) => ({ name: name(n.toLocaleString("en")), bytes: make(n) })) as [Input, Input];
  return [
    pair([4_000, 16_000], (n) => `a SeekHead of ${n} entries into unknown sizes`, seeksIntoUnknownSizes),
    pair([4_000, 16_000], (n) => `${n} track numbers`, manyTracks),
    pair([50_000, 200_000], (n) => `${n} clusters of one block`, tinyClusters),
  ];
}

/** The median of at least three runs, or one run when it takes over five seconds. */
function time(rewrite: Rewrite, bytes: Uint8Array): { ms: number; ended: string } {
  const runs: number[] = [];
  let ended = "a file";
  while (runs.length < 3 && (runs.length === 0 || runs[0] < 5000)) {
    const start = performance.now();
    try {
      rewrite(bytes);
    } catch (error) {
      ended = String(error)
        .replace(/^Error: /, "")
        .replace(/ at \d+$/, "");
    }
    runs.push(performance.now() - start);
  }
  return { ms: runs.sort((a, b) => a - b)[Math.floor(runs.length / 2)], ended };
}

/** `load`: imports a TypeScript module by its path (the launcher's module runner). */
export async function main(argv: readonly string[], load: (file: string) => Promise<unknown>): Promise<void> {
  const option = (name: string) => argv.flatMap((arg, i) => (arg === name ? [argv[i + 1]] : []));
  const rewriteDir = resolve(option("--rewrite")[0] ?? WEBM);
  const { makeSeekable } = (await load(join(rewriteDir, "makeSeekable.ts"))) as { makeSeekable: Rewrite };

  const dir = mkdtempSync(join(tmpdir(), "webm-bench-"));
  try {
    const given = option("--recording").map((file) => ({
      name: file,
      bytes: new Uint8Array(readFileSync(file)),
      real: "long" as const,
    }));
    const chromium = new Uint8Array(readFileSync(CHROMIUM));
    const real: Input[] = [
      ...(given.length > 0 ? given : longRecordings(dir)),
      { name: "Chromium's recording (the fixture)", bytes: chromium, real: "short" },
    ];
    console.log(`WebM rewrite of ${rewriteDir}`);
    const mb = (bytes: Uint8Array) => bytes.length / 1e6;
    /** Times `input` and prints it with its goal (in ms; none for a reference); gives its ms per MB. */
    const run = (input: Input, goal?: (ms: number) => string) => {
      const { ms, ended } = time(makeSeekable, input.bytes);
      console.log(
        [
          input.name.padEnd(60),
          `${mb(input.bytes).toFixed(3).padStart(7)} MB`,
          `${ms.toFixed(1).padStart(9)} ms`,
          `${(ms / mb(input.bytes)).toFixed(1).padStart(9)} ms/MB`,
          goal?.(ms) ?? "reference",
          ended,
        ].join("  "),
      );
      return ms / mb(input.bytes);
    };
    const verdict = (goal: number, what: string) => (ms: number) =>
      `goal ${goal.toFixed(1)} ms (${what}), ${ms <= goal ? "within" : "over"}`;
    let perMb = 0;
    let floor = 0;
    for (const input of real) {
      const rate = run(input);
      if (input.real === "long") perMb = Math.max(perMb, rate);
      else floor = Math.max(floor, rate * mb(input.bytes));
    }
    for (const input of nests(chromium))
      run(input, verdict(Math.max(floor, perMb * mb(input.bytes)), "a real recording's"));
    for (const [smaller, larger] of dense()) {
      const rate = run(smaller);
      run(larger, verdict(1.5 * rate * mb(larger.bytes), "linear"));
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
