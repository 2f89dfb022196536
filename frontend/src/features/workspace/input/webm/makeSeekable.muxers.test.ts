import { execFileSync, spawnSync } from "../__tests__/tools";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { CASE_LIMIT_MS } from "../__tests__/bounded";
import { checkRecording } from "./checkRecording";
import { children, concat, element, ID, idBytes, UNKNOWN_SIZE } from "./ebml";
import { makeSeekable } from "./makeSeekable";

// Legal WebM files of several muxers, each with something the browser's recorder never writes:
// the rewrite must leave every one as playable as it came, with its true length.
const FPS = 10;
const VIDEO = ["-f", "lavfi", "-i", `testsrc=size=160x120:rate=${FPS}`];
const AUDIO = ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"];
const VP8 = ["-c:v", "libvpx", "-b:v", "100k", "-g", "12"];

let dir: string;
const path = (name: string) => join(dir, name);

function ffmpeg(name: string, ...args: string[]): Uint8Array {
  execFileSync("ffmpeg", ["-v", "error", "-y", ...args, "-f", "webm", path(name)]);
  return new Uint8Array(readFileSync(path(name)));
}

function gstreamer(name: string, live: boolean): Uint8Array {
  const source = live ? ["is-live=true"] : [];
  const pipeline = [
    ...[
      "videotestsrc",
      ...source,
      "num-buffers=30",
      "!",
      `video/x-raw,width=160,height=120,framerate=${FPS}/1`,
    ],
    ...["!", "vp8enc", "deadline=1", "!", "webmmux", "name=mux", `streamable=${live}`, "!", "filesink"],
    `location=${path(name)}`,
    ...["audiotestsrc", ...source, "num-buffers=141", "!", "audioconvert", "!", "opusenc", "!", "mux."],
  ];
  execFileSync("gst-launch-1.0", ["-q", ...pipeline]);
  return new Uint8Array(readFileSync(path(name)));
}

function mkvmerge(name: string, ...args: string[]): Uint8Array {
  // Exit code 1 is mkvmerge's "done, with warnings".
  const run = spawnSync("mkvmerge", ["-q", "--webm", "-o", path(name), ...args]);
  if (run.status !== 0 && run.status !== 1) throw new Error(`mkvmerge: ${String(run.stderr)}`);
  return new Uint8Array(readFileSync(path(name)));
}

/**
 * A live file laid out again with `moved` behind its clusters, where only a SeekHead at the front
 * finds them: legal, and rare.
 */
function behindTheClusters(live: Uint8Array, moved: readonly number[]): Uint8Array {
  const top = children(live, 0, live.length);
  const segment = top.find((e) => e.id === ID.Segment)!;
  const kids = children(live, segment.dataStart, segment.end);
  const first = kids.find((k) => k.id === ID.Cluster)!;
  const bytesOf = (id: number) => {
    const e = kids.find((k) => k.id === id)!;
    return live.subarray(e.start, e.end);
  };
  const front = kids
    .filter((k) => k.start < first.start && !moved.includes(k.id))
    .map((k) => live.subarray(k.start, k.end));
  // Positions of four bytes each, so the SeekHead's size is known before they are.
  const seek = (id: number, position: number) =>
    element(
      ID.Seek,
      element(ID.SeekID, idBytes(id)),
      element(ID.SeekPosition, Uint8Array.of(position >>> 24, position >>> 16, position >>> 8, position)),
    );
  const seekHeadLength = element(ID.SeekHead, ...moved.map((id) => seek(id, 0))).length;
  let at = seekHeadLength + concat(front).length + (live.length - first.start);
  const entries = moved.map((id) => {
    const entry = seek(id, at);
    at += bytesOf(id).length;
    return entry;
  });
  return concat([
    live.subarray(top[0].start, top[0].end),
    idBytes(ID.Segment),
    UNKNOWN_SIZE,
    element(ID.SeekHead, ...entries),
    ...front,
    live.subarray(first.start),
    ...moved.map(bytesOf),
  ]);
}

interface Fixture {
  name: string;
  make: () => Uint8Array;
  /** Frames per stream the input must show, so that a fixture that lost its point fails. */
  frames: number[];
  /** Elements the rewrite must keep as they are. */
  keeps?: number[];
}

const LIVE = ["-live", "1", "-cluster_time_limit", "500"];
const FIXTURES: Fixture[] = [
  {
    name: "ffmpeg, a single frame",
    make: () => ffmpeg("one.webm", ...VIDEO, "-frames:v", "1", ...VP8),
    frames: [1],
  },
  {
    name: "ffmpeg, live, a single frame",
    make: () => ffmpeg("one-live.webm", ...VIDEO, "-frames:v", "1", ...VP8, ...LIVE),
    frames: [1],
  },
  {
    name: "ffmpeg, chapters and tags",
    make: () => {
      writeFileSync(
        path("chapters.txt"),
        ";FFMETADATA1\ntitle=Orvane\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=One\n" +
          "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\ntitle=Two\n",
      );
      return ffmpeg(
        "chapters.webm",
        ...VIDEO,
        ...[
          "-i",
          path("chapters.txt"),
          "-map",
          "0",
          "-map_metadata",
          "1",
          "-map_chapters",
          "1",
          "-t",
          "3",
          ...VP8,
        ],
      );
    },
    frames: [30],
    keeps: [ID.Chapters, ID.Tags],
  },
  {
    name: "ffmpeg, audio only",
    make: () => ffmpeg("audio.webm", ...AUDIO, "-t", "3", "-c:a", "libopus"),
    frames: [151],
  },
  {
    name: "ffmpeg, live, audio only",
    make: () => ffmpeg("audio-live.webm", ...AUDIO, "-t", "3", "-c:a", "libopus", ...LIVE),
    frames: [151],
  },
  {
    name: "ffmpeg, two video tracks",
    make: () =>
      ffmpeg(
        "two.webm",
        ...VIDEO,
        ...[
          "-f",
          "lavfi",
          "-i",
          `testsrc2=size=160x120:rate=${FPS}`,
          "-map",
          "0",
          "-map",
          "1",
          "-t",
          "3",
          ...VP8,
        ],
      ),
    frames: [30, 30],
  },
  {
    name: "ffmpeg, live, Tracks and Info behind the clusters",
    make: () =>
      behindTheClusters(
        ffmpeg("behind.webm", ...VIDEO, ...AUDIO, "-t", "3", ...VP8, "-c:a", "libopus", ...LIVE),
        [ID.Info, ID.Tracks],
      ),
    frames: [30, 151],
  },
  {
    name: "mkvmerge, laced Vorbis audio, Tags behind the clusters",
    make: () => {
      ffmpeg("vorbis.webm", ...VIDEO, ...AUDIO, "-t", "3", ...VP8, "-c:a", "libvorbis");
      return mkvmerge("laced.webm", path("vorbis.webm"));
    },
    frames: [30, 142],
    keeps: [ID.Tags],
  },
  {
    name: "mkvmerge, chapters",
    make: () => {
      writeFileSync(
        path("chapters-mkv.txt"),
        "CHAPTER01=00:00:00.000\nCHAPTER01NAME=One\nCHAPTER02=00:00:01.500\nCHAPTER02NAME=Two\n",
      );
      ffmpeg("vp8.webm", ...VIDEO, "-t", "3", ...VP8);
      return mkvmerge("chapters-mkv.webm", "--chapters", path("chapters-mkv.txt"), path("vp8.webm"));
    },
    frames: [30],
    keeps: [ID.Chapters],
  },
  { name: "GStreamer's webmmux", make: () => gstreamer("gst.webm", false), frames: [30, 151] },
  { name: "GStreamer's webmmux, live", make: () => gstreamer("gst-live.webm", true), frames: [30, 151] },
];

const write = (name: string, bytes: Uint8Array) => {
  writeFileSync(path(name), bytes);
  return path(name);
};

/** What a player makes of a file: frames per stream, decode errors, pictures, chapters and tags. */
function played(bytes: Uint8Array) {
  const file = write("played.webm", bytes);
  const probe = JSON.parse(
    execFileSync(
      "ffprobe",
      ["-v", "error", "-of", "json", "-count_frames", "-show_chapters"].concat([
        "-show_entries",
        "stream=nb_read_frames:format=duration:format_tags",
        file,
      ]),
      { encoding: "utf8" },
    ),
  ) as {
    streams: Array<{ nb_read_frames: string }>;
    format: { duration?: string; tags?: Record<string, string> };
    chapters: unknown[];
  };
  const errors = spawnSync("ffmpeg", ["-v", "error", "-i", file, "-f", "null", "-"], { encoding: "utf8" })
    .stderr.split("\n")
    .filter(Boolean).length;
  const hasVideo = spawnSync(
    "ffprobe",
    ["-v", "error", "-select_streams", "v", "-show_entries", "stream=index", "-of", "csv", file],
    {
      encoding: "utf8",
    },
  ).stdout.trim();
  // The decoded pictures' hashes, stream by stream, in order.
  const pictures = hasVideo
    ? execFileSync("ffmpeg", ["-v", "error", "-i", file, "-map", "0:v", "-f", "framemd5", "-"], {
        encoding: "utf8",
        maxBuffer: 1 << 24,
      })
        .split("\n")
        .filter((line) => line && !line.startsWith("#"))
        .map((line) => {
          const fields = line.split(",").map((f) => f.trim());
          return `${fields[0]} ${fields[5]}`;
        })
    : [];
  return {
    frames: probe.streams.map((s) => Number(s.nb_read_frames)),
    errors,
    pictures,
    duration: probe.format.duration === undefined ? undefined : Number(probe.format.duration),
    chapters: JSON.stringify(probe.chapters),
    tags: JSON.stringify(probe.format.tags ?? {}),
  };
}

/** The end of the input's last frame as ffprobe reads its packets, and that frame's length. */
function lastFrameEnd(bytes: Uint8Array): { end: number; frame: number } {
  const out = execFileSync(
    "ffprobe",
    [
      "-v",
      "error",
      "-of",
      "csv=p=0",
      "-show_entries",
      "packet=pts_time,duration_time",
      write("packets.webm", bytes),
    ],
    { encoding: "utf8" },
  );
  let last = { end: 0, frame: 1 / FPS };
  for (const line of out.split("\n").filter(Boolean)) {
    const [pts, duration] = line.split(",").map(Number);
    const frame = Number.isFinite(duration) ? duration : 0;
    if (Number.isFinite(pts) && pts + frame >= last.end)
      last = { end: pts + frame, frame: frame || last.frame };
  }
  return last;
}

const elementsOf = (bytes: Uint8Array, id: number) => {
  const segment = children(bytes, 0, bytes.length).find((e) => e.id === ID.Segment)!;
  return children(bytes, segment.dataStart, segment.end)
    .filter((k) => k.id === id)
    .map((k) => Buffer.from(bytes.subarray(k.start, k.end)).toString("hex"));
};

const inputs = new Map<string, Uint8Array>();

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "webm-muxers-"));
  for (const fixture of FIXTURES) inputs.set(fixture.name, fixture.make());
}, CASE_LIMIT_MS);

afterAll(() => rmSync(dir, { recursive: true, force: true }));

// ffmpeg decodes every frame twice: give it time on a busy machine.
describe.each(FIXTURES)("$name, made seekable", { timeout: CASE_LIMIT_MS }, (fixture) => {
  it("plays as it came, every frame and picture, no new error, its length within a frame", () => {
    const input = inputs.get(fixture.name)!;
    const before = played(input);
    expect(before.frames).toEqual(fixture.frames);

    const result = makeSeekable(input);
    const output = concat([result.head, ...result.media]);
    checkRecording(output);
    const after = played(output);
    expect(after.frames).toEqual(before.frames);
    expect(after.errors).toBeLessThanOrEqual(before.errors);
    expect(after.pictures).toEqual(before.pictures);
    expect(after.chapters).toBe(before.chapters);
    expect(after.tags).toBe(before.tags);

    const { end, frame } = lastFrameEnd(input);
    expect(after.duration).toBeDefined();
    expect(Math.abs(after.duration! - end)).toBeLessThanOrEqual(frame + 0.001);
    for (const id of fixture.keeps ?? []) {
      expect(elementsOf(input, id).length).toBeGreaterThan(0);
      expect(elementsOf(output, id)).toEqual(elementsOf(input, id));
    }
  });
});
