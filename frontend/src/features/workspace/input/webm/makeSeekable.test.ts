import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { children, concat, element, ID, idBytes, readUint, uintElement, UNKNOWN_SIZE } from "./ebml";
import { CONVERGENCE_ERROR, layoutUntilStable, makeSeekable } from "./makeSeekable";

// Live-mode WebM from Debian's ffmpeg has what the browser's recorder gives: a Segment and clusters
// of unknown size, no Duration, no SeekHead, no Cues.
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
    ...["-t", String(SECONDS), ...codecArgs, "-b:v", "100k"],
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

const output = (bytes: Uint8Array) => {
  const result = makeSeekable(bytes);
  return { ...result, bytes: concat([result.head, result.media]) };
};

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "webm-"));
  for (const name of Object.keys(FIXTURES) as Array<keyof typeof FIXTURES>)
    inputs.set(name, makeFixture(name));
}, 60_000);

afterAll(() => rmSync(dir, { recursive: true, force: true }));

// ffprobe decodes every frame: give it time on a busy machine.
describe.each(Object.keys(FIXTURES))("a recording (%s) made seekable", { timeout: 60_000 }, (name) => {
  const input = () => inputs.get(name)!;

  it("gets a duration within one frame of its true length, and still decodes every frame", () => {
    expect(probedDuration(input())).toBeUndefined();
    const { bytes } = output(input());
    expect(Number(probedDuration(bytes))).toBeCloseTo(SECONDS, 1);
    expect(Math.abs(Number(probedDuration(bytes)) - SECONDS)).toBeLessThanOrEqual(1 / FPS);
    expect(videoFrames(bytes)).toBe(String(SECONDS * FPS));
  });

  it("has a SeekHead pointing at Info, Tracks and Cues, and one CuePoint per cluster at that cluster", () => {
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
    expect(cuePositions.map((p) => segment.dataStart + p)).toEqual(clusters.map((c) => c.start));
  });

  it("copies the media after the head byte for byte, drops DefaultDuration, and lets players seek", () => {
    const { head, media, bytes } = output(input());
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
    expect(firstPacketFrom2s(input())).toBeLessThan(0.5);
    expect(firstPacketFrom2s(bytes)).toBeGreaterThanOrEqual(1.5);
  });
});

describe("edge cases of the rewrite", () => {
  it("gives a recording with neither a video nor an audio track the duration 0 and no cues", () => {
    const bytes = concat([
      element(ID.EBML, element(0x4282, new TextEncoder().encode("webm"))),
      idBytes(ID.Segment),
      UNKNOWN_SIZE,
      element(ID.Info, uintElement(ID.TimecodeScale, 1_000_000)),
      element(ID.Tracks),
      element(ID.Cluster, uintElement(ID.Timecode, 0)),
    ]);
    expect(makeSeekable(bytes)).toMatchObject({ duration: 0, cueCount: 0 });
  });

  it("gives up with its message when the head's size never settles", () => {
    let passes = 0;
    const oscillating = () => new Uint8Array(passes++ % 2 === 0 ? 10 : 11);
    expect(() => layoutUntilStable(oscillating)).toThrow(CONVERGENCE_ERROR);
    expect(layoutUntilStable((size) => new Uint8Array(Math.max(size, 12))).length).toBe(12);
  });

  it("refuses bytes that are no WebM", () => {
    expect(() => makeSeekable(new Uint8Array([1, 2, 3]))).toThrow();
  });
});
