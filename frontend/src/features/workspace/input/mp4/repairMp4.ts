/**
 * WebKit's recorder writes fragmented MP4 that players stumble on: a second `ftyp` in the middle,
 * the last fragment's `moof` written twice in a row (the decoder then reads the second header as
 * frame data), and a duration of 0 in the headers. This turns the second `ftyp` and the first of
 * two identical `moof`s into `free` boxes, and fills the durations the headers lack from the
 * fragments. The media data is not touched, and no byte moves.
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
  i32(): number {
    this.need(4);
    const v = this.view.getInt32(this.at);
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
  /** From trex: what a fragment falls back to. */
  defaultSampleDuration: number;
  defaultSampleSize: number;
  tkhd: Box;
  mdhd: Box;
  /** Samples listed in the moov itself (stsz/stz2): a plain MP4 has them, a fragmented one none. */
  moovSamples: number;
}

/** What one track fragment adds: its track, where its time starts (if it says) and how long it runs. */
interface TrackRun {
  id: number;
  decodeTime: number | undefined;
  duration: number;
  samples: number;
}

/** Whether [from, from + size) lies inside one mdat's payload (`mdats` in file order). */
function inMdat(mdats: readonly Box[], from: number, size: number): boolean {
  let low = 0;
  let high = mdats.length - 1;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (mdats[mid].dataStart <= from) low = mid + 1;
    else high = mid - 1;
  }
  const mdat = mdats[high];
  return mdat !== undefined && from + size <= mdat.end;
}

/**
 * The track fragments of a moof, or null when their samples are missing: not inside an mdat (cut
 * off, or pointing at another box), or of no bytes at all. Every count is bounded by the bytes
 * that hold its entries or, without entries, by the media bytes it claims.
 */
function readFragment(
  bytes: Uint8Array,
  moof: Box,
  tracks: ReadonlyMap<number, TrackHeader>,
  mdats: readonly Box[],
): TrackRun[] | null {
  const runs: TrackRun[] = [];
  // Without an explicit base, a traf's data follow the previous traf's (the first's, the moof).
  let nextBase = moof.start;
  for (const traf of boxes(bytes, moof.dataStart, moof.end).filter((b) => b.type === "traf")) {
    const tfhd = child(bytes, traf, "tfhd");
    if (!tfhd) fail("a fragment without tfhd");
    const head = fullBox(bytes, tfhd);
    const r = new Reader(bytes, head.at, tfhd.end);
    const id = r.u32();
    const track = tracks.get(id);
    let base = head.flags & 0x020000 ? moof.start : nextBase;
    if (head.flags & 0x01) base = r.u64();
    if (head.flags & 0x02) r.skip(4);
    const defaultDuration = head.flags & 0x08 ? r.u32() : (track?.defaultSampleDuration ?? 0);
    const defaultSize = head.flags & 0x10 ? r.u32() : (track?.defaultSampleSize ?? 0);

    let decodeTime: number | undefined;
    const tfdt = child(bytes, traf, "tfdt");
    if (tfdt) {
      const t = fullBox(bytes, tfdt);
      const tr = new Reader(bytes, t.at, tfdt.end);
      decodeTime = t.version === 1 ? tr.u64() : tr.u32();
    }
    let duration = 0;
    let samples = 0;
    let dataAt = base;
    for (const trun of boxes(bytes, traf.dataStart, traf.end).filter((b) => b.type === "trun")) {
      const t = fullBox(bytes, trun);
      const tr = new Reader(bytes, t.at, trun.end);
      const count = tr.u32();
      if (t.flags & 0x001) dataAt = base + tr.i32();
      if (t.flags & 0x004) tr.skip(4);
      const fields = [0x100, 0x200, 0x400, 0x800].filter((f) => t.flags & f).length;
      if (count * fields * 4 > trun.end - tr.at) fail("a trun holds fewer samples than it counts");
      let size = 0;
      if (fields === 0) {
        duration += count * defaultDuration;
        size = count * defaultSize;
      } else {
        for (let i = 0; i < count; i++) {
          duration += t.flags & 0x100 ? tr.u32() : defaultDuration;
          size += t.flags & 0x200 ? tr.u32() : defaultSize;
          if (t.flags & 0x400) tr.skip(4);
          if (t.flags & 0x800) tr.skip(4);
        }
      }
      if (count > 0 && (size === 0 || !inMdat(mdats, dataAt, size))) return null;
      dataAt += size;
      samples += count;
    }
    nextBase = dataAt;
    runs.push({ id, decodeTime, duration, samples });
  }
  return runs;
}

/** Each track's end in its own timescale: the latest fragment end seen. */
function fragmentEnds(fragments: readonly TrackRun[][]) {
  const ends = new Map<number, number>();
  const running = new Map<number, number>();
  for (const runs of fragments) {
    for (const run of runs) {
      const end = (run.decodeTime ?? running.get(run.id) ?? 0) + run.duration;
      running.set(run.id, end);
      ends.set(run.id, Math.max(ends.get(run.id) ?? 0, end));
    }
  }
  return ends;
}

function readTracks(bytes: Uint8Array, moov: Box): Map<number, TrackHeader> {
  const defaults = new Map<number, { duration: number; size: number }>();
  const mvex = child(bytes, moov, "mvex");
  if (mvex) {
    for (const trex of boxes(bytes, mvex.dataStart, mvex.end).filter((b) => b.type === "trex")) {
      const r = new Reader(bytes, fullBox(bytes, trex).at, trex.end);
      const id = r.u32();
      r.skip(4);
      defaults.set(id, { duration: r.u32(), size: r.u32() });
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
    const minf = mdia && child(bytes, mdia, "minf");
    const stbl = minf && child(bytes, minf, "stbl");
    const sizes = stbl && (child(bytes, stbl, "stsz") ?? child(bytes, stbl, "stz2"));
    let moovSamples = 0;
    if (sizes) {
      const sr = new Reader(bytes, fullBox(bytes, sizes).at, sizes.end);
      sr.skip(4);
      moovSamples = sr.u32();
    }
    const trex = defaults.get(id);
    tracks.set(id, {
      id,
      timescale,
      defaultSampleDuration: trex?.duration ?? 0,
      defaultSampleSize: trex?.size ?? 0,
      tkhd,
      mdhd,
      moovSamples,
    });
  }
  return tracks;
}

/** Where a version 0/1 full box keeps its duration, after `skip0`/`skip1` bytes of fields. */
function durationField(bytes: Uint8Array, box: Box, skip0: number, skip1: number) {
  const head = fullBox(bytes, box);
  const at = head.at + (head.version === 1 ? skip1 : skip0);
  const width = head.version === 1 ? 8 : 4;
  if (at + width > box.end) fail(`a short ${box.type}`);
  const r = new Reader(bytes, at, box.end);
  return { at, width, value: width === 8 ? r.u64() : r.u32() } as const;
}

/** Writes a duration only where the header holds none: a duration that is there stays as it is. */
function fillDuration(out: Uint8Array, box: Box, skip0: number, skip1: number, value: number) {
  const field = durationField(out, box, skip0, skip1);
  if (field.value === 0) writeUint(out, field.at, field.width, value);
}

function sameBytes(bytes: Uint8Array, a: Box, b: Box | undefined): boolean {
  if (!b || b.end - b.start !== a.end - a.start) return false;
  for (let i = 0; i < a.end - a.start; i++) if (bytes[a.start + i] !== bytes[b.start + i]) return false;
  return true;
}

const FREE = Uint8Array.from([0x66, 0x72, 0x65, 0x65]);

export interface RepairedMp4 {
  bytes: Uint8Array;
  /** In seconds: the header's, or where the fragments end when that is later. */
  duration: number;
}

/**
 * Nothing is moved: a box that must go becomes a `free` box of its own size, so every offset in
 * the file (absolute base offsets, mfra, sidx) stays true. A file that needs no repair comes out
 * byte for byte as it went in.
 */
export function repairMp4(input: Uint8Array): RepairedMp4 {
  const top = boxes(input, 0, input.length);
  if (top[0]?.type !== "ftyp") fail("it does not start with ftyp");
  const moov = top.find((b) => b.type === "moov");
  if (!moov) fail("no moov");
  const tracks = readTracks(input, moov);
  const mvhd = child(input, moov, "mvhd");
  if (!mvhd) fail("no mvhd");
  const mh = fullBox(input, mvhd);
  const movieScale = new Reader(input, mh.at + (mh.version === 1 ? 16 : 8), mvhd.end).u32();
  if (movieScale === 0) fail("a movie without a timescale");

  const out = input.slice();
  const mdats = top.filter((b) => b.type === "mdat");
  const fragments: TrackRun[][] = [];
  top.forEach((box, i) => {
    if (box.type === "ftyp" && i > 0) out.set(FREE, box.start + 4);
    if (box.type !== "moof") return;
    // The recorder writes the last moof twice: the first copy's offsets point into the second.
    const runs = sameBytes(input, box, top[i + 1]) ? null : readFragment(input, box, tracks, mdats);
    if (runs) fragments.push(runs);
    else out.set(FREE, box.start + 4);
  });

  const fragmented = fragments.some((runs) => runs.some((run) => run.samples > 0));
  if (!fragmented && ![...tracks.values()].some((t) => t.moovSamples > 0))
    fail(top.some((b) => b.type === "moof") ? "no fragment has its samples in the file" : "no samples");
  let movieDuration = 0;
  if (fragmented) {
    const ends = fragmentEnds(fragments);
    for (const track of tracks.values()) {
      const end = ends.get(track.id) ?? 0;
      const inMovie = (end * movieScale) / track.timescale;
      movieDuration = Math.max(movieDuration, inMovie);
      fillDuration(out, track.mdhd, 12, 20, end);
      fillDuration(out, track.tkhd, 16, 24, inMovie);
    }
    if (movieDuration === 0 && durationField(out, mvhd, 12, 20).value === 0)
      fail("the fragments hold no samples");
    fillDuration(out, mvhd, 12, 20, movieDuration);
    const mvex = child(input, moov, "mvex");
    const mehd = mvex && child(input, mvex, "mehd");
    if (mehd) fillDuration(out, mehd, 0, 0, movieDuration);
  }
  // A header may count only the samples in the moov, the fragments after it not.
  return {
    bytes: out,
    duration: Math.max(durationField(out, mvhd, 12, 20).value, movieDuration) / movieScale,
  };
}
