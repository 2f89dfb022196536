/**
 * WebKit's recorder writes fragmented MP4 that players stumble on: a second `ftyp` in the middle,
 * the last fragment's `moof` written twice in a row (the decoder then reads the second header as
 * frame data), and a duration of 0 in the headers. This keeps one `ftyp`, drops a `moof` directly
 * followed by another, and sets the durations from the fragments. The media data is not touched.
 */

export const MP4_REPAIR_ERROR = "Not an MP4 recording";

interface Box {
  type: string;
  start: number;
  /** Offset of the box's payload (after the size, type and any 64-bit size). */
  dataStart: number;
  end: number;
}

function fourcc(bytes: Uint8Array, at: number): string {
  return String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
}

function fail(why: string): never {
  throw new Error(`${MP4_REPAIR_ERROR}: ${why}`);
}

/** The boxes in [from, to); a box that runs past `to` or has an impossible size fails. */
export function boxes(bytes: Uint8Array, from: number, to: number): Box[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const out: Box[] = [];
  let at = from;
  while (at < to) {
    if (at + 8 > to) fail(`truncated box header at ${at}`);
    let size = view.getUint32(at);
    const type = fourcc(bytes, at + 4);
    let header = 8;
    if (size === 1) {
      if (at + 16 > to) fail(`truncated box header at ${at}`);
      size = view.getUint32(at + 8) * 2 ** 32 + view.getUint32(at + 12);
      header = 16;
    } else if (size === 0) {
      size = to - at;
    }
    if (size < header || at + size > to) fail(`box ${JSON.stringify(type)} at ${at} overruns its parent`);
    out.push({ type, start: at, dataStart: at + header, end: at + size });
    at += size;
  }
  return out;
}

const child = (bytes: Uint8Array, parent: Box, type: string) =>
  boxes(bytes, parent.dataStart, parent.end).find((b) => b.type === type);

interface FullBox {
  version: number;
  flags: number;
  /** Offset past the version and flags. */
  at: number;
}

function fullBox(bytes: Uint8Array, box: Box): FullBox {
  if (box.dataStart + 4 > box.end) fail(`empty ${box.type}`);
  const flags = (bytes[box.dataStart + 1] << 16) | (bytes[box.dataStart + 2] << 8) | bytes[box.dataStart + 3];
  return { version: bytes[box.dataStart], flags, at: box.dataStart + 4 };
}

class Reader {
  private readonly view: DataView;
  constructor(
    bytes: Uint8Array,
    public at: number,
    private readonly end: number,
  ) {
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }
  private need(n: number) {
    if (this.at + n > this.end) fail("a box ends inside its fields");
  }
  u32(): number {
    this.need(4);
    const v = this.view.getUint32(this.at);
    this.at += 4;
    return v;
  }
  u64(): number {
    const high = this.u32();
    return high * 2 ** 32 + this.u32();
  }
  skip(n: number) {
    this.need(n);
    this.at += n;
  }
}

function writeUint(bytes: Uint8Array, at: number, width: 4 | 8, value: number) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const v = Math.max(0, Math.round(value));
  if (width === 4) view.setUint32(at, Math.min(v, 0xffffffff));
  else {
    view.setUint32(at, Math.floor(v / 2 ** 32));
    view.setUint32(at + 4, v % 2 ** 32);
  }
}

interface TrackHeader {
  id: number;
  /** Media timescale (mdhd). */
  timescale: number;
  /** From trex: the sample duration a fragment falls back to. */
  defaultSampleDuration: number;
  tkhd: Box;
  mdhd: Box;
}

/** Each track's end in its own timescale: the latest fragment end seen. */
function fragmentEnds(bytes: Uint8Array, moofs: readonly Box[], tracks: ReadonlyMap<number, TrackHeader>) {
  const ends = new Map<number, number>();
  const running = new Map<number, number>();
  for (const moof of moofs) {
    for (const traf of boxes(bytes, moof.dataStart, moof.end).filter((b) => b.type === "traf")) {
      const tfhd = child(bytes, traf, "tfhd");
      if (!tfhd) fail("a fragment without tfhd");
      const head = fullBox(bytes, tfhd);
      const r = new Reader(bytes, head.at, tfhd.end);
      const id = r.u32();
      if (head.flags & 0x01) r.skip(8);
      if (head.flags & 0x02) r.skip(4);
      let defaultDuration = tracks.get(id)?.defaultSampleDuration ?? 0;
      if (head.flags & 0x08) defaultDuration = r.u32();

      let start = running.get(id) ?? 0;
      const tfdt = child(bytes, traf, "tfdt");
      if (tfdt) {
        const t = fullBox(bytes, tfdt);
        const tr = new Reader(bytes, t.at, tfdt.end);
        start = t.version === 1 ? tr.u64() : tr.u32();
      }
      let total = 0;
      for (const trun of boxes(bytes, traf.dataStart, traf.end).filter((b) => b.type === "trun")) {
        const t = fullBox(bytes, trun);
        const tr = new Reader(bytes, t.at, trun.end);
        const count = tr.u32();
        if (t.flags & 0x001) tr.skip(4);
        if (t.flags & 0x004) tr.skip(4);
        const perSample =
          (t.flags & 0x100 ? 4 : 0) +
          (t.flags & 0x200 ? 4 : 0) +
          (t.flags & 0x400 ? 4 : 0) +
          (t.flags & 0x800 ? 4 : 0);
        if (tr.at + count * perSample > trun.end) fail("a trun holds fewer samples than it counts");
        for (let i = 0; i < count; i++) {
          if (t.flags & 0x100) {
            total += tr.u32();
            tr.skip(perSample - 4);
          } else {
            total += defaultDuration;
            tr.skip(perSample);
          }
        }
      }
      running.set(id, start + total);
      ends.set(id, Math.max(ends.get(id) ?? 0, start + total));
    }
  }
  return ends;
}

function readTracks(bytes: Uint8Array, moov: Box): Map<number, TrackHeader> {
  const defaults = new Map<number, number>();
  const mvex = child(bytes, moov, "mvex");
  if (mvex) {
    for (const trex of boxes(bytes, mvex.dataStart, mvex.end).filter((b) => b.type === "trex")) {
      const r = new Reader(bytes, fullBox(bytes, trex).at, trex.end);
      const id = r.u32();
      r.skip(4);
      defaults.set(id, r.u32());
    }
  }
  const tracks = new Map<number, TrackHeader>();
  for (const trak of boxes(bytes, moov.dataStart, moov.end).filter((b) => b.type === "trak")) {
    const tkhd = child(bytes, trak, "tkhd");
    const mdia = child(bytes, trak, "mdia");
    const mdhd = mdia && child(bytes, mdia, "mdhd");
    if (!tkhd || !mdhd) fail("a track without tkhd or mdhd");
    const t = fullBox(bytes, tkhd);
    const r = new Reader(bytes, t.at, tkhd.end);
    r.skip(t.version === 1 ? 16 : 8);
    const id = r.u32();
    const m = fullBox(bytes, mdhd);
    const mr = new Reader(bytes, m.at, mdhd.end);
    mr.skip(m.version === 1 ? 16 : 8);
    const timescale = mr.u32();
    if (timescale === 0) fail("a track without a timescale");
    tracks.set(id, { id, timescale, defaultSampleDuration: defaults.get(id) ?? 0, tkhd, mdhd });
  }
  return tracks;
}

/** Where a version 0/1 full box keeps its duration, after `skip0`/`skip1` bytes of fields. */
function setDuration(out: Uint8Array, box: Box, skip0: number, skip1: number, value: number) {
  const head = fullBox(out, box);
  const at = head.at + (head.version === 1 ? skip1 : skip0);
  const width = head.version === 1 ? 8 : 4;
  if (at + width > box.end) fail(`a short ${box.type}`);
  writeUint(out, at, width, value);
}

export interface RepairedMp4 {
  bytes: Uint8Array;
  /** In seconds. */
  duration: number;
}

export function repairMp4(input: Uint8Array): RepairedMp4 {
  const top = boxes(input, 0, input.length);
  if (top[0]?.type !== "ftyp") fail("it does not start with ftyp");
  const kept = top.filter(
    (box, i) => !(box.type === "ftyp" && i > 0) && !(box.type === "moof" && top[i + 1]?.type === "moof"),
  );
  const moov = kept.find((b) => b.type === "moov");
  const moofs = kept.filter((b) => b.type === "moof");
  if (!moov) fail("no moov");
  if (moofs.length === 0) fail("no fragments");

  const out = new Uint8Array(kept.reduce((n, b) => n + (b.end - b.start), 0));
  let at = 0;
  const moved = new Map<Box, number>();
  for (const box of kept) {
    out.set(input.subarray(box.start, box.end), at);
    moved.set(box, at - box.start);
    at += box.end - box.start;
  }
  const shift = moved.get(moov)!;
  const inOut = (box: Box): Box => ({
    type: box.type,
    start: box.start + shift,
    dataStart: box.dataStart + shift,
    end: box.end + shift,
  });

  const tracks = readTracks(input, moov);
  const ends = fragmentEnds(input, moofs, tracks);
  const mvhd = child(input, moov, "mvhd");
  if (!mvhd) fail("no mvhd");
  const movieScale = new Reader(
    input,
    fullBox(input, mvhd).at + (fullBox(input, mvhd).version === 1 ? 16 : 8),
    mvhd.end,
  ).u32();
  if (movieScale === 0) fail("a movie without a timescale");

  let movieDuration = 0;
  for (const track of tracks.values()) {
    const end = ends.get(track.id) ?? 0;
    const inMovie = (end * movieScale) / track.timescale;
    movieDuration = Math.max(movieDuration, inMovie);
    setDuration(out, inOut(track.mdhd), 12, 20, end);
    setDuration(out, inOut(track.tkhd), 16, 24, inMovie);
  }
  if (movieDuration === 0) fail("the fragments hold no samples");
  setDuration(out, inOut(mvhd), 12, 20, movieDuration);
  const mvex = child(input, moov, "mvex");
  const mehd = mvex && child(input, mvex, "mehd");
  if (mehd) setDuration(out, inOut(mehd), 0, 0, movieDuration);
  return { bytes: out, duration: movieDuration / movieScale };
}
