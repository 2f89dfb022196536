import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { MP4_REPAIR_ERROR, repairMp4 } from "./repairMp4";

// Recorded once by WebKitGTK 2.50 (canvas, 3 s, H.264 through openh264): two ftyp, the last
// fragment's moof written twice, a zero duration in its headers.
const RECORDINGS = join(__dirname, "..", "__tests__", "recordings");
const SECONDS = 3;

let dir: string;
const fixtures = new Map<string, Uint8Array>();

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

// A reader of its own for the test: top-level box types, and the movie header's duration.
function topTypes(bytes: Uint8Array): string[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const types: string[] = [];
  for (let at = 0; at < bytes.length; at += view.getUint32(at))
    types.push(new TextDecoder().decode(bytes.subarray(at + 4, at + 8)));
  return types;
}

function headerSeconds(bytes: Uint8Array): number {
  const at = Buffer.from(bytes).indexOf("mvhd") + 4;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return view.getUint8(at) === 1
    ? (view.getUint32(at + 24) * 2 ** 32 + view.getUint32(at + 28)) / view.getUint32(at + 20)
    : view.getUint32(at + 16) / view.getUint32(at + 12);
}

/** The box ranges of the top level, to break a file the way the recorder does. */
function topBoxes(bytes: Uint8Array): Uint8Array[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const out: Uint8Array[] = [];
  for (let at = 0; at < bytes.length; at += view.getUint32(at))
    out.push(bytes.subarray(at, at + view.getUint32(at)));
  return out;
}

const typeOf = (box: Uint8Array) => new TextDecoder().decode(box.subarray(4, 8));

const join_ = (parts: Uint8Array[]) => new Uint8Array(Buffer.concat(parts));

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "mp4-"));
  fixtures.set(
    "recorded by WebKit",
    new Uint8Array(readFileSync(join(RECORDINGS, "webkit-mp4-as-recorded.mp4"))),
  );
  // The same faults in a file of ffmpeg's: fragments per keyframe, an empty moov (duration 0).
  const made = join(dir, "made.mp4");
  execFileSync("ffmpeg", [
    ...["-v", "error", "-y", "-f", "lavfi", "-i", `testsrc=size=160x120:rate=10`, "-t", String(SECONDS)],
    ...["-c:v", "libx264", "-g", "10", "-pix_fmt", "yuv420p"],
    ...["-movflags", "frag_keyframe+empty_moov+default_base_moof", made],
  ]);
  const [ftyp, ...rest] = topBoxes(new Uint8Array(readFileSync(made)));
  const last = rest.map(typeOf).lastIndexOf("moof");
  fixtures.set(
    "made by ffmpeg, broken as WebKit breaks it",
    join_([ftyp, ftyp, ...rest.slice(0, last), rest[last], ...rest.slice(last)]),
  );
}, 60_000);

afterAll(() => rmSync(dir, { recursive: true, force: true }));

describe.each(["recorded by WebKit", "made by ffmpeg, broken as WebKit breaks it"])(
  "an MP4 %s, repaired",
  { timeout: 60_000 },
  (name) => {
    const input = () => fixtures.get(name)!;

    it("is broken as it comes: two ftyp, a doubled moof, decode errors, no duration", () => {
      const types = topTypes(input());
      expect(types.filter((t) => t === "ftyp")).toHaveLength(2);
      expect(types.some((t, i) => t === "moof" && types[i + 1] === "moof")).toBe(true);
      expect(decodeErrors(input())).toMatch(/NAL|Invalid data/);
      expect(headerSeconds(input())).toBe(0);
    });

    it("has one ftyp, no moof repeated, the duration in its header, and decodes and seeks silently", () => {
      const { bytes, duration } = repairMp4(input());
      const types = topTypes(bytes);
      expect(types.filter((t) => t === "ftyp")).toHaveLength(1);
      expect(types.some((t, i) => t === "moof" && types[i + 1] === "moof")).toBe(false);
      expect(Math.abs(duration - SECONDS)).toBeLessThan(0.25);
      expect(headerSeconds(bytes)).toBeCloseTo(duration, 3);
      const facts = probed(bytes);
      expect(Number.isFinite(facts.duration)).toBe(true);
      expect(Math.abs(facts.duration - duration)).toBeLessThan(0.1);
      expect(decodeErrors(bytes)).toBe("");
      expect(decodeErrors(bytes, duration * 0.6)).toBe("");
      // Every frame the fragments hold is decoded: none lost to the doubled header.
      expect(facts.frames).toBeGreaterThanOrEqual(probed(input()).frames);
    });

    it("keeps the media bytes: only the second ftyp and the first of the doubled moofs are gone", () => {
      const { bytes } = repairMp4(input());
      const mdats = (b: Uint8Array) =>
        topBoxes(b)
          .filter((box) => typeOf(box) === "mdat")
          .map((m) => Buffer.from(m).toString("base64"));
      expect(mdats(bytes)).toEqual(mdats(input()));
      const boxes = topBoxes(input());
      const types = boxes.map(typeOf);
      const doubled = types.findIndex((t, i) => t === "moof" && types[i + 1] === "moof");
      expect(bytes.length).toBe(input().length - boxes[1].length - boxes[doubled].length);
    });
  },
);

describe("bytes the repair cannot make sense of", () => {
  const recorded = () => fixtures.get("recorded by WebKit")!;
  it.each([
    ["no MP4 at all", () => new TextEncoder().encode("not a video, just some text")],
    ["cut inside a box", () => recorded().subarray(0, recorded().length - 100)],
    ["without its moov", () => join_(topBoxes(recorded()).filter((b) => typeOf(b) !== "moov"))],
    ["without fragments", () => join_(topBoxes(recorded()).slice(0, 3))],
    ["empty", () => new Uint8Array(0)],
  ])("fail the recording: %s", (_, bytes) => {
    expect(() => repairMp4(bytes())).toThrow(MP4_REPAIR_ERROR);
  });
});
