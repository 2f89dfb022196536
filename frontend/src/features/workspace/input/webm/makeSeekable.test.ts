import { execFileSync, spawnSync } from "../__tests__/tools";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  children,
  concat,
  element,
  ID,
  idBytes,
  MAX_DEPTH,
  readBlockHeader,
  readUint,
  TOO_DEEP,
  uintElement,
  UNKNOWN_SIZE,
  WEBM_ERROR,
  type Element,
} from "./ebml";
import { CASE_LIMIT_MS, runBounded } from "../__tests__/bounded";
import {
  damagedWebms,
  type DamagedOutcome,
  type DamagedWebms,
  type NestedWebms,
} from "./__tests__/damagedBatch";
import { DEEP_CASES, describeCase, nest, nests } from "./__tests__/deepNesting";
import { CONVERGENCE_ERROR, layoutUntilStable, makeSeekable } from "./makeSeekable";

// Live-mode WebM from Debian's ffmpeg has what the browser's recorder gives: a Segment and clusters
// of unknown size, no Duration, no SeekHead, no Cues. A keyframe every 1.2 s and a cluster every
// 0.6 s: some clusters start with a keyframe, some do not.
const SECONDS = 3;
const FPS = 10;
const FIXTURES = {
  "vp8 video": ["-c:v", "libvpx"],
  "vp9 video": ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8"],
  "vp8 video with opus audio": ["-c:v", "libvpx", "-c:a", "libopus"],
  "vp9 video with opus audio": [
    "-c:v",
    "libvpx-vp9",
    "-deadline",
    "realtime",
    "-cpu-used",
    "8",
    "-c:a",
    "libopus",
  ],
} as const;

let dir: string;
const inputs = new Map<string, Uint8Array>();

function makeFixture(name: keyof typeof FIXTURES): Uint8Array {
  const codecArgs: readonly string[] = FIXTURES[name];
  const withAudio = codecArgs.includes("libopus");
  const file = join(dir, name.replace(/ /g, "-") + ".webm");
  execFileSync("ffmpeg", [
    ...["-v", "error", "-y", "-f", "lavfi", "-i", `testsrc=size=160x120:rate=${FPS}`],
    ...(withAudio ? ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"] : []),
    ...["-t", String(SECONDS), ...codecArgs, "-b:v", "100k", "-g", "12"],
    // Bit-exact, so that a damaged copy named by its offsets can be made again.
    ...["-fflags", "+bitexact", "-flags", "+bitexact"],
    ...["-live", "1", "-cluster_time_limit", "500", "-f", "webm", file],
  ]);
  return new Uint8Array(readFileSync(file));
}

function probe(bytes: Uint8Array, ...args: string[]): Record<string, unknown> {
  const file = join(dir, "probe.webm");
  writeFileSync(file, bytes);
  const out = execFileSync("ffprobe", ["-v", "error", "-of", "json", ...args, file], { encoding: "utf8" });
  return JSON.parse(out) as Record<string, unknown>;
}

const probedDuration = (bytes: Uint8Array) =>
  (probe(bytes, "-show_entries", "format=duration") as { format: { duration?: string } }).format.duration;

const videoFrames = (bytes: Uint8Array) =>
  (
    probe(bytes, "-count_frames", "-select_streams", "v:0", "-show_entries", "stream=nb_read_frames") as {
      streams: Array<{ nb_read_frames: string }>;
    }
  ).streams[0].nb_read_frames;

function segmentOf(bytes: Uint8Array) {
  const segment = children(bytes, 0, bytes.length).find((e) => e.id === ID.Segment)!;
  return { segment, kids: children(bytes, segment.dataStart, segment.end) };
}

function seekEntries(bytes: Uint8Array, seekHead: { dataStart: number; end: number }) {
  return children(bytes, seekHead.dataStart, seekHead.end).map((seek) => {
    const fields = children(bytes, seek.dataStart, seek.end);
    const id = fields.find((f) => f.id === ID.SeekID)!;
    return {
      id: readUint(bytes, id),
      position: readUint(
        bytes,
        fields.find((f) => f.id === ID.SeekPosition)!,
      ),
    };
  });
}

/** The cluster's first block of the video track (track type 1): its time and whether it is a keyframe. */
function firstVideoBlock(bytes: Uint8Array, cluster: Element) {
  const { kids } = segmentOf(bytes);
  const tracks = kids.find((k) => k.id === ID.Tracks)!;
  const video = children(bytes, tracks.dataStart, tracks.end)
    .map((entry) => children(bytes, entry.dataStart, entry.end))
    .find(
      (fields) =>
        readUint(
          bytes,
          fields.find((f) => f.id === ID.TrackType)!,
        ) === 1,
    )!;
  const videoTrack = readUint(
    bytes,
    video.find((f) => f.id === ID.TrackNumber)!,
  );
  const fields = children(bytes, cluster.dataStart, cluster.end);
  const timecode = readUint(
    bytes,
    fields.find((f) => f.id === ID.Timecode)!,
  );
  for (const field of fields) {
    if (field.id === ID.SimpleBlock) {
      const block = readBlockHeader(bytes, field)!;
      if (block.track === videoTrack) return { time: timecode + block.relative, keyframe: block.keyframe };
    } else if (field.id === ID.BlockGroup) {
      const inner = children(bytes, field.dataStart, field.end);
      const block = readBlockHeader(
        bytes,
        inner.find((f) => f.id === ID.Block)!,
      )!;
      if (block.track === videoTrack)
        return { time: timecode + block.relative, keyframe: !inner.some((f) => f.id === ID.ReferenceBlock) };
    }
  }
  return undefined;
}

const output = (bytes: Uint8Array) => {
  const result = makeSeekable(bytes);
  return { ...result, bytes: concat([result.head, ...result.media]) };
};

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "webm-"));
  for (const name of Object.keys(FIXTURES) as Array<keyof typeof FIXTURES>)
    inputs.set(name, makeFixture(name));
}, CASE_LIMIT_MS);

afterAll(() => rmSync(dir, { recursive: true, force: true }));

// ffprobe decodes every frame: give it time on a busy machine.
describe.each(Object.keys(FIXTURES))("a recording (%s) made seekable", { timeout: CASE_LIMIT_MS }, (name) => {
  const input = () => inputs.get(name)!;

  it("gets a duration within one frame of its true length, and still decodes every frame", () => {
    expect(probedDuration(input())).toBeUndefined();
    const { bytes } = output(input());
    expect(Number(probedDuration(bytes))).toBeCloseTo(SECONDS, 1);
    expect(Math.abs(Number(probedDuration(bytes)) - SECONDS)).toBeLessThanOrEqual(1 / FPS);
    expect(videoFrames(bytes)).toBe(String(SECONDS * FPS));
  });

  it("has a SeekHead pointing at Info, Tracks and Cues, and a CuePoint at each cluster that starts with a keyframe", () => {
    const { bytes } = output(input());
    const { segment, kids } = segmentOf(bytes);
    expect(kids.slice(0, 4).map((k) => k.id)).toEqual([ID.SeekHead, ID.Info, ID.Tracks, ID.Cues]);

    const seeks = seekEntries(bytes, kids[0]);
    expect(seeks.map((s) => s.id)).toEqual([ID.Info, ID.Tracks, ID.Cues]);
    for (const { id, position } of seeks) {
      expect(kids.find((k) => k.start === segment.dataStart + position)?.id).toBe(id);
    }

    const clusters = kids.filter((k) => k.id === ID.Cluster);
    const inputClusters = segmentOf(input()).kids.filter((k) => k.id === ID.Cluster);
    expect(clusters.length).toBe(inputClusters.length);
    expect(clusters.length).toBeGreaterThan(SECONDS);
    const cuePositions = children(bytes, kids[3].dataStart, kids[3].end).map((point) => {
      const positions = children(bytes, point.dataStart, point.end).find(
        (e) => e.id === ID.CueTrackPositions,
      )!;
      return readUint(
        bytes,
        children(bytes, positions.dataStart, positions.end).find((e) => e.id === ID.CueClusterPosition)!,
      );
    });
    const keyed = clusters.filter((c) => firstVideoBlock(bytes, c)?.keyframe);
    expect(keyed.length).toBeGreaterThan(1);
    expect(keyed.length).toBeLessThan(clusters.length);
    expect(cuePositions.map((p) => segment.dataStart + p)).toEqual(keyed.map((c) => c.start));
  });

  it("copies the media after the head byte for byte, drops DefaultDuration, and lets players seek", () => {
    const { head, bytes, ...result } = output(input());
    const media = concat(result.media);
    const firstCluster = segmentOf(input()).kids.find((k) => k.id === ID.Cluster)!;
    expect(Buffer.from(media).equals(Buffer.from(input().subarray(firstCluster.start)))).toBe(true);
    expect(Buffer.from(bytes.subarray(head.length)).equals(Buffer.from(media))).toBe(true);
    expect(Buffer.from(head).includes(Buffer.from(idBytes(ID.DefaultDuration)))).toBe(false);

    const firstPacketFrom2s = (b: Uint8Array) =>
      Number(
        (
          probe(
            b,
            "-read_intervals",
            "2%+#1",
            "-select_streams",
            "v:0",
            "-show_entries",
            "packet=pts_time",
          ) as {
            packets: Array<{ pts_time: string }>;
          }
        ).packets[0].pts_time,
      );
    // The keyframe before 2 s is at 1.2 s: the seek lands there, never on a frame it cannot decode.
    expect(firstPacketFrom2s(bytes)).toBeCloseTo(1.2, 1);
  });
});

// A recording of the test's own: one video track, then whatever `rest` holds.
function tiny(...rest: Uint8Array[]): Uint8Array {
  return concat([
    element(ID.EBML, element(0x4282, new TextEncoder().encode("webm"))),
    idBytes(ID.Segment),
    UNKNOWN_SIZE,
    element(ID.Info, uintElement(ID.TimecodeScale, 1_000_000)),
    element(
      ID.Tracks,
      element(
        ID.TrackEntry,
        uintElement(ID.TrackNumber, 1),
        uintElement(ID.TrackType, 1),
        element(ID.CodecID, new TextEncoder().encode("V_VP8")),
      ),
    ),
    ...rest,
  ]);
}

/** A keyframe of track 1 at `relative` ms into its cluster. */
const keyframe = (relative: number) =>
  element(ID.SimpleBlock, Uint8Array.from([0x81, relative >> 8, relative & 0xff, 0x80, 0]));
const clusterAt = (timecode: Uint8Array) => element(ID.Cluster, timecode, keyframe(0), keyframe(100));

describe("edge cases of the rewrite", () => {
  it("gives up with its message when the head's size never settles", () => {
    let passes = 0;
    const oscillating = () => new Uint8Array(passes++ % 2 === 0 ? 10 : 11);
    expect(() => layoutUntilStable(oscillating)).toThrow(CONVERGENCE_ERROR);
    expect(layoutUntilStable((size) => new Uint8Array(Math.max(size, 12))).length).toBe(12);
  });

  // Spread into a call, as many cues overflowed the stack; a few seconds on a busy machine.
  it(
    "writes a cue for each of 200,000 clusters",
    () => {
      const clusters = Array.from({ length: 200_000 }, (_, i) => clusterAt(uintElement(ID.Timecode, i)));
      expect(makeSeekable(concat([tiny(), ...clusters])).cueCount).toBe(200_000);
    },
    CASE_LIMIT_MS,
  );

  // `deepest`: the level of the innermost element, the Segment's children being level 1.
  const time0 = () => uintElement(ID.Timecode, 0);
  it.each([
    ["unknown-size Voids in the Segment", (deepest: number) => [nest(ID.Void, deepest, "unknown")]],
    ["unknown-size Tags in the Segment", (deepest: number) => [nest(0x7373, deepest, "unknown")]],
    ["known-size Tags in the Segment", (deepest: number) => [nest(0x7373, deepest, "known")]],
    [
      "unknown-size BlockGroups in a cluster of unknown size",
      (deepest: number) => [
        concat([idBytes(ID.Cluster), Uint8Array.of(0xff)]),
        time0(),
        keyframe(0),
        keyframe(100),
        nest(ID.BlockGroup, deepest - 1, "unknown"),
      ],
    ],
    [
      "known-size BlockGroups in a cluster",
      (deepest: number) => [
        element(ID.Cluster, time0(), keyframe(0), keyframe(100), nest(ID.BlockGroup, deepest - 1, "known")),
      ],
    ],
  ])("reads %s nested as deep as the bound, and refuses one level more", (_, make) => {
    const recording = (deepest: number) => tiny(clusterAt(time0()), ...make(deepest));
    expect(makeSeekable(recording(MAX_DEPTH)).cueCount).toBeGreaterThan(0);
    expect(() => makeSeekable(recording(MAX_DEPTH + 1))).toThrow(`${WEBM_ERROR}: ${TOO_DEEP}`);
  });

  it.each([
    ["no WebM at all", () => new Uint8Array([1, 2, 3])],
    ["no cluster", () => tiny()],
    [
      "no track at all",
      () =>
        concat([
          element(ID.EBML, element(0x4282, new TextEncoder().encode("webm"))),
          idBytes(ID.Segment),
          UNKNOWN_SIZE,
          element(ID.Info, uintElement(ID.TimecodeScale, 1_000_000)),
          element(ID.Tracks),
          element(ID.Cluster, uintElement(ID.Timecode, 0)),
        ]),
    ],
    // Before, the Tracks inside the Info came out as an empty Tracks.
    [
      "an Info that runs into the Tracks",
      () => {
        const bytes = tiny(clusterAt(uintElement(ID.Timecode, 0)));
        const info = segmentOf(bytes).kids.find((k) => k.id === ID.Info)!;
        bytes[info.dataStart - 1] += 12;
        return bytes;
      },
    ],
    [
      "a track field of unknown size inside its TrackEntry",
      () => {
        const bytes = tiny(clusterAt(uintElement(ID.Timecode, 0)));
        const entry = segmentOf(bytes).kids.find((k) => k.id === ID.Tracks)!.dataStart;
        bytes[entry + 3] = 0xff; // TrackNumber's size
        return bytes;
      },
    ],
    ["a cluster cut short", () => tiny(clusterAt(uintElement(ID.Timecode, 0))).slice(0, -2)],
    ["unknown sizes nested 50,000 deep, and no cluster", () => tiny(nest(ID.Void, 50_000, "unknown"))],
    // 200 bytes of 0xff read as Infinity, and writing Infinity back never ends.
    [
      "a cluster time of 200 bytes",
      () => tiny(clusterAt(element(ID.Timecode, new Uint8Array(200).fill(0xff)))),
    ],
    ["a cluster time of 9 bytes", () => tiny(clusterAt(element(ID.Timecode, new Uint8Array(9).fill(1))))],
    ["a cluster time past 2^53", () => tiny(clusterAt(element(ID.Timecode, new Uint8Array(8).fill(0xff))))],
  ])("fails the recording with its own error: %s", (_, bytes) => {
    expect(() => makeSeekable(bytes())).toThrow(WEBM_ERROR);
  });
});

// Every damaged recording ends, in the rewrite's own error or in a file that passes its own check
// and that a player reads with every track it declares. Each batch runs in a worker, so that an
// input the rewrite never finishes fails its case by name.
describe("damaged recordings", { timeout: CASE_LIMIT_MS }, () => {
  const RECORDINGS = join(__dirname, "..", "__tests__", "recordings");
  /** Where the fixture's elements start, down to the blocks and the cues' fields. */
  function marks(bytes: Uint8Array): number[] {
    const out: number[] = [];
    const walk = (from: number, to: number, depth: number) => {
      for (const e of children(bytes, from, to)) {
        out.push(e.start);
        if (depth < 4 && e.id !== ID.SimpleBlock && e.id !== ID.Block) walk(e.dataStart, e.end, depth + 1);
      }
    };
    walk(0, bytes.length, 0);
    return out;
  }
  const chromium = () => new Uint8Array(readFileSync(join(RECORDINGS, "chromium-webm-timeslice.webm")));
  const chromiumWhole = () => new Uint8Array(readFileSync(join(RECORDINGS, "chromium-webm-whole.webm")));
  const ffmpegLive = () => inputs.get("vp8 video with opus audio")!;

  /** How many streams ffprobe finds, or its complaint. */
  const streams = (bytes: Uint8Array) => {
    const path = join(dir, "sample.webm");
    writeFileSync(path, bytes);
    const run = spawnSync("ffprobe", ["-v", "error", "-of", "json", "-show_entries", "stream=index", path], {
      encoding: "utf8",
    });
    return run.status === 0 ? (JSON.parse(run.stdout) as { streams: unknown[] }).streams.length : run.stderr;
  };
  /**
   * The sampled files that ffprobe reads with fewer tracks than they declare, unless the damage is
   * in codec data the rewrite passes on untouched: then as many as the damaged input gives.
   */
  const unread = (samples: DamagedOutcome["samples"]) =>
    samples.flatMap((sample) => {
      const found = streams(sample.bytes);
      if (typeof found === "number" && found >= sample.tracks) return [];
      const before = streams(sample.input);
      const asBefore =
        typeof before === "number" ? typeof found === "number" && found >= before : typeof found !== "number";
      return asBefore ? [] : [`${sample.how}: ${sample.tracks} tracks, ffprobe: ${found}, before: ${before}`];
    });

  it.each([
    ["Chromium's recording", "bytes", chromium],
    ["ffmpeg's live vp8 with opus", "bytes", ffmpegLive],
    ["Chromium's recording", "head", chromium],
    ["Chromium's recording without a timeslice (SeekHead, Cues behind)", "head", chromiumWhole],
    ["ffmpeg's live vp8 with opus", "head", ffmpegLive],
  ] as const)(
    "%s, its %s damaged: each of 3000 ends in the rewrite's error or a sound file",
    async (_, kind, source) => {
      const args: DamagedWebms = {
        source: source(),
        kind,
        marks: kind === "bytes" ? marks(source()) : [],
        count: 3000,
        seed: 34,
        sampleEvery: 100,
      };
      const outcome = await runBounded<DamagedWebms, DamagedOutcome>(
        join(__dirname, "__tests__", "damagedBatch.ts"),
        "rewriteEach",
        args,
        (index) => damagedWebms(args)[index].how,
      );
      expect(outcome.faults).toEqual([]);
      expect(outcome.ended["a file"]).toBeGreaterThan(0);
      expect(Object.keys(outcome.ended).length).toBeGreaterThan(1);
      expect(unread(outcome.samples)).toEqual([]);
    },
  );

  // Before the bound, a nest of unknown sizes took time growing with the square of its depth
  // (seconds each at this depth), and one of known sizes was rewritten as it came.
  it.each([
    ["Chromium's recording", chromium],
    ["ffmpeg's live vp8 with opus", ffmpegLive],
  ])(
    "%s with 10,000 levels of each master, in each size pattern, at each place: every nest is refused as too deep",
    async (_, source) => {
      const args: NestedWebms = { source: source(), depth: 10_000, sampleEvery: 10 };
      const outcome = await runBounded<NestedWebms, DamagedOutcome>(
        join(__dirname, "__tests__", "damagedBatch.ts"),
        "rewriteNested",
        args,
        (index) => describeCase(DEEP_CASES[index], args.depth),
      );
      expect(outcome.faults).toEqual([]);
      expect(outcome.ended[`${WEBM_ERROR}: ${TOO_DEEP}`]).toBe(DEEP_CASES.filter(nests).length);
      // Top-level elements "nested" with unknown sizes are siblings: those that make a file play.
      expect(outcome.ended["a file"]).toBeGreaterThan(0);
      expect(unread(outcome.samples)).toEqual([]);
    },
  );
});

// Recordings the project did not write: ffmpeg's own files (written to a file: Duration, SeekHead,
// Cues behind the clusters; piped: none of these), and Chromium's recorder (recorded once, with
// a timeslice and without; the latter ends in Cues).
describe("recordings made outside the project, made seekable", { timeout: CASE_LIMIT_MS }, () => {
  const RECORDINGS = join(__dirname, "..", "__tests__", "recordings");
  const outside = new Map<string, Uint8Array>();
  const FFMPEG = [
    ...["-v", "error", "-y", "-f", "lavfi", "-i", `testsrc=size=160x120:rate=${FPS}`],
    ...["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", String(SECONDS)],
    ...["-c:v", "libvpx", "-b:v", "100k", "-g", "12", "-c:a", "libopus", "-cluster_time_limit", "500"],
  ];

  beforeAll(() => {
    const written = join(dir, "written.webm");
    execFileSync("ffmpeg", [...FFMPEG, "-f", "webm", written]);
    outside.set("ffmpeg, written to a file", new Uint8Array(readFileSync(written)));
    const piped = execFileSync("ffmpeg", [...FFMPEG, "-f", "webm", "pipe:1"], { maxBuffer: 1 << 24 });
    outside.set("ffmpeg, piped", new Uint8Array(piped));
    for (const [name, file] of [
      ["Chromium, with a timeslice", "chromium-webm-timeslice.webm"],
      ["Chromium, without a timeslice", "chromium-webm-whole.webm"],
    ])
      outside.set(name, new Uint8Array(readFileSync(join(RECORDINGS, file))));
  }, CASE_LIMIT_MS);

  const cuesOf = (bytes: Uint8Array, cues: Element) =>
    children(bytes, cues.dataStart, cues.end).map((point) => {
      const fields = children(bytes, point.dataStart, point.end);
      const positions = fields.find((e) => e.id === ID.CueTrackPositions)!;
      const position = children(bytes, positions.dataStart, positions.end).find(
        (e) => e.id === ID.CueClusterPosition,
      )!;
      return {
        time: readUint(
          bytes,
          fields.find((e) => e.id === ID.CueTime)!,
        ),
        position: readUint(bytes, position),
      };
    });

  const decodeErrors = (bytes: Uint8Array, ...before: string[]) => {
    const path = join(dir, "decode.webm");
    writeFileSync(path, bytes);
    return spawnSync("ffmpeg", ["-v", "error", ...before, "-i", path, "-f", "null", "-"], {
      encoding: "utf8",
    }).stderr;
  };

  it.each([
    "ffmpeg, written to a file",
    "ffmpeg, piped",
    "Chromium, with a timeslice",
    "Chromium, without a timeslice",
  ])("%s: one Cues, every cue on a cluster that starts with a keyframe, Tags kept, clean seeks", (name) => {
    const input = outside.get(name)!;
    const { bytes, head } = output(input);
    const { segment, kids } = segmentOf(bytes);

    const cues = kids.filter((k) => k.id === ID.Cues);
    expect(cues).toHaveLength(1);
    const clusters = kids.filter((k) => k.id === ID.Cluster);
    const keyed = clusters.filter((c) => firstVideoBlock(bytes, c)?.keyframe);
    const points = cuesOf(bytes, cues[0]);
    expect(points.map((p) => segment.dataStart + p.position)).toEqual(keyed.map((c) => c.start));
    expect(points.map((p) => p.time)).toEqual(keyed.map((c) => firstVideoBlock(bytes, c)!.time));

    const tagsOf = (b: Uint8Array) =>
      segmentOf(b)
        .kids.filter((k) => k.id === ID.Tags)
        .map((t) => Buffer.from(b.subarray(t.start, t.end)).toString("hex"));
    expect(tagsOf(bytes)).toEqual(tagsOf(input));
    expect(Buffer.from(head).includes(Buffer.from(idBytes(ID.Tags)))).toBe(tagsOf(input).length > 0);

    const duration = Number(probedDuration(bytes));
    expect(duration).toBeGreaterThan(2);
    expect(duration).toBeLessThan(10);
    expect(decodeErrors(bytes)).toBe("");
    expect(decodeErrors(bytes, "-ss", (duration * 0.6).toFixed(3))).toBe("");
  });

  it("finds the ffmpeg and Chromium inputs as they are: Tags before the clusters, Cues behind them", () => {
    const ids = (name: string) => segmentOf(outside.get(name)!).kids.map((k) => k.id);
    const tail = (name: string) => ids(name).slice(ids(name).indexOf(ID.Cluster));
    expect(ids("ffmpeg, piped").slice(0, ids("ffmpeg, piped").indexOf(ID.Cluster))).toContain(ID.Tags);
    expect(tail("ffmpeg, written to a file")).toContain(ID.Cues);
    expect(tail("Chromium, without a timeslice")).toContain(ID.Cues);
    expect(ids("Chromium, with a timeslice")).not.toContain(ID.Cues);
  });
});
