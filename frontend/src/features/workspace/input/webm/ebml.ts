/**
 * A small EBML reader and writer over plain bytes: just what the recording rewrite needs (element
 * boundaries, unsigned integers, floats, block headers), with no stream or buffer shims.
 */

export const WEBM_ERROR = "Not a WebM recording";

export function fail(why: string): never {
  throw new Error(`${WEBM_ERROR}: ${why}`);
}

export const ID = {
  EBML: 0x1a45dfa3,
  Segment: 0x18538067,
  SeekHead: 0x114d9b74,
  Seek: 0x4dbb,
  SeekID: 0x53ab,
  SeekPosition: 0x53ac,
  Info: 0x1549a966,
  TimecodeScale: 0x2ad7b1,
  Duration: 0x4489,
  Tracks: 0x1654ae6b,
  TrackEntry: 0xae,
  TrackNumber: 0xd7,
  TrackType: 0x83,
  CodecDelay: 0x56aa,
  DefaultDuration: 0x23e383,
  Cues: 0x1c53bb6b,
  CuePoint: 0xbb,
  CueTime: 0xb3,
  CueTrackPositions: 0xb7,
  CueTrack: 0xf7,
  CueClusterPosition: 0xf1,
  Cluster: 0x1f43b675,
  Timecode: 0xe7,
  SimpleBlock: 0xa3,
  BlockGroup: 0xa0,
  Block: 0xa1,
  ReferenceBlock: 0xfb,
  Tags: 0x1254c367,
  Chapters: 0x1043a770,
  Attachments: 0x1941a469,
  CodecID: 0x86,
  BlockDuration: 0x9b,
  Void: 0xec,
  CRC32: 0xbf,
} as const;

/**
 * Elements that hold elements, so that a check can walk every size down to the leaves. Anything
 * not named here is read as a leaf: its data is never taken for children.
 */
export const MASTERS = new Set<number>([
  ID.EBML,
  ID.Segment,
  ID.SeekHead,
  ID.Seek,
  ID.Info,
  ID.Tracks,
  ID.TrackEntry,
  0xe0, // Video
  0xe1, // Audio
  0x55b0, // Colour
  0x6d80, // ContentEncodings
  0x6240, // ContentEncoding
  0x5034, // ContentCompression
  0x5035, // ContentEncryption
  ID.Cues,
  ID.CuePoint,
  ID.CueTrackPositions,
  ID.Cluster,
  ID.BlockGroup,
  0x75a1, // BlockAdditions
  0xa6, // BlockMore
  ID.Chapters,
  0x45b9, // EditionEntry
  0xb6, // ChapterAtom
  0x8f, // ChapterTrack
  0x80, // ChapterDisplay
  ID.Tags,
  0x7373, // Tag
  0x63c0, // Targets
  0x67c8, // SimpleTag
  ID.Attachments,
  0x61a7, // AttachedFile
]);

/** Children of a Segment and the EBML header: an element of unknown size ends where one of these starts. */
export const TOP_LEVEL = new Set<number>([
  ID.EBML,
  ID.Segment,
  ID.SeekHead,
  ID.Info,
  ID.Tracks,
  ID.Cues,
  ID.Cluster,
  ID.Chapters,
  ID.Tags,
  ID.Attachments,
]);

export interface Element {
  id: number;
  /** Offset of the element's ID. */
  start: number;
  /** Offset of its data. */
  dataStart: number;
  /** Offset just past its data (for an unknown size: where the next top-level element starts). */
  end: number;
  unknownSize: boolean;
  /** False when its size runs past the end of its parent (the end is then cut to the parent's). */
  fits: boolean;
}

interface Vint {
  length: number;
  value: number;
  allOnes: boolean;
}

function readVint(bytes: Uint8Array, pos: number, keepMarker: boolean): Vint | null {
  if (pos >= bytes.length) return null;
  const first = bytes[pos];
  let length = 1;
  while (length <= 8 && !(first & (0x80 >> (length - 1)))) length++;
  if (length > 8 || pos + length > bytes.length) return null;
  let value = keepMarker ? first : first & (0xff >> length);
  let allOnes = (first & (0xff >> length)) === 0xff >> length;
  for (let i = 1; i < length; i++) {
    value = value * 256 + bytes[pos + i];
    if (bytes[pos + i] !== 0xff) allOnes = false;
  }
  return { length, value, allOnes };
}

/**
 * How deep elements may nest: the file's top level (EBML header, Segment) is depth 0, a cluster 1,
 * its blocks 2. No muxer writes past about 7 (Tracks, TrackEntry, ContentEncodings … down to a
 * field); the rest leaves room for nested chapters and tags. Deeper nesting is refused, as players
 * refuse it: nothing in it can be shown, and the bound keeps each walk's work and stack in step
 * with the bytes however they nest. A scan of unknown sizes counts from the element it measures.
 */
export const MAX_DEPTH = 16;

/**
 * The element starting at `pos`, or null when the bytes end inside its header. `within` is the
 * element whose data holds `pos`, when it is of unknown size and `limit` is its end: an unknown
 * size inside it ends where it ends (its own measure went through these bytes), so it is not
 * measured again.
 */
export function readElement(
  bytes: Uint8Array,
  pos: number,
  limit = bytes.length,
  within?: Element,
): Element | null {
  const head = readHeader(bytes, pos, limit);
  if (!head?.unknownSize) return head;
  if (within?.unknownSize && within.id !== ID.Segment) return head;
  const stops = head.id === ID.Segment ? SEGMENT_STOPS : TOP_LEVEL;
  return { ...head, end: unknownEnd(bytes, head.dataStart, limit, stops) };
}

/** An element's ID and size; an unknown size is left at `limit` for the caller to settle. */
export function readHeader(bytes: Uint8Array, pos: number, limit = bytes.length): Element | null {
  const id = readVint(bytes, pos, true);
  if (!id || id.length > 4) return null;
  const size = readVint(bytes, pos + id.length, false);
  if (!size) return null;
  const dataStart = pos + id.length + size.length;
  if (dataStart > limit) return null;
  const fits = size.allOnes || dataStart + size.value <= limit;
  const end = size.allOnes ? limit : Math.min(dataStart + size.value, limit);
  return { id: id.value, start: pos, dataStart, end, unknownSize: size.allOnes, fits };
}

const SEGMENT_STOPS = new Set<number>([ID.EBML, ID.Segment]);

export const TOO_DEEP = `elements nested more than ${MAX_DEPTH} levels deep`;
const tooDeep = (at: number): never => fail(`${TOO_DEEP} at ${at}`);

/**
 * An element of unknown size holds children until one that cannot be its child (or the end) comes.
 * Walked without recursion past one level: an unknown-size child of an element that stops at the
 * top level stops there too, so the walk just steps into it, one level deeper (`depth`: the level
 * below the element measured of what starts at `from`); inside a Segment it ends at the next
 * top-level element.
 */
function unknownEnd(
  bytes: Uint8Array,
  from: number,
  limit: number,
  stops: ReadonlySet<number>,
  depth = 1,
): number {
  let pos = from;
  while (pos < limit) {
    const child = readHeader(bytes, pos, limit);
    if (!child) return limit;
    if (stops.has(child.id)) return pos;
    if (depth > MAX_DEPTH) tooDeep(pos);
    if (!child.unknownSize) pos = child.end;
    else if (stops === TOP_LEVEL) {
      pos = child.dataStart;
      depth++;
    } else pos = unknownEnd(bytes, child.dataStart, limit, TOP_LEVEL, depth + 1);
  }
  return limit;
}

/**
 * Every element of the file in order, down to the leaves of the masters, each with the element it
 * stands in; nesting past `MAX_DEPTH` fails. `cut` is told where bytes that hold no whole element
 * end a level, which is then left. Each header is read a few times at most, however deep the
 * unknown sizes nest.
 */
export function walk(
  bytes: Uint8Array,
  visit: (element: Element, parent: Element | undefined) => void,
  cut: (pos: number) => void = () => {},
): void {
  const stack: Array<{ parent?: Element; pos: number }> = [{ pos: 0 }];
  while (stack.length > 0) {
    const level = stack[stack.length - 1];
    const end = level.parent?.end ?? bytes.length;
    if (level.pos >= end) {
      stack.pop();
      continue;
    }
    // The file's top level is depth 0.
    if (stack.length - 1 > MAX_DEPTH) tooDeep(level.pos);
    const e = readElement(bytes, level.pos, end, level.parent);
    if (!e || e.end <= level.pos) {
      cut(level.pos);
      stack.pop();
      continue;
    }
    visit(e, level.parent);
    level.pos = e.end;
    if (MASTERS.has(e.id)) stack.push({ parent: e, pos: e.dataStart });
  }
}

/** The elements inside `parent` (or in [from, to)), in order. */
export function children(bytes: Uint8Array, from: number, to: number): Element[] {
  const out: Element[] = [];
  let pos = from;
  while (pos < to) {
    const element = readElement(bytes, pos, to);
    if (!element || element.end <= pos) break;
    out.push(element);
    pos = element.end;
  }
  return out;
}

/** An unsigned integer of at most 8 bytes that a number holds exactly; anything else fails. */
export function readUint(bytes: Uint8Array, element: Element): number {
  if (element.end - element.dataStart > 8) fail("an integer longer than 8 bytes");
  let value = 0;
  for (let i = element.dataStart; i < element.end; i++) value = value * 256 + bytes[i];
  if (value > Number.MAX_SAFE_INTEGER) fail("an integer too large to hold");
  return value;
}

export function readFloat(bytes: Uint8Array, element: Element): number {
  const length = element.end - element.dataStart;
  const view = new DataView(bytes.buffer, bytes.byteOffset + element.dataStart, length);
  if (length === 4) return view.getFloat32(0);
  if (length === 8) return view.getFloat64(0);
  return 0;
}

/** An unsigned integer, or undefined where `readUint` would fail: for fields a reader may pass over. */
export function readUintOr(bytes: Uint8Array, element: Element | undefined): number | undefined {
  if (!element || element.end - element.dataStart > 8) return undefined;
  let value = 0;
  for (let i = element.dataStart; i < element.end; i++) value = value * 256 + bytes[i];
  return value > Number.MAX_SAFE_INTEGER ? undefined : value;
}

/** The unsigned value of the first of `fields` with the ID `id`, as `readUintOr` reads it. */
export function childUint(bytes: Uint8Array, fields: readonly Element[], id: number): number | undefined {
  return readUintOr(
    bytes,
    fields.find((f) => f.id === id),
  );
}

/**
 * A Block's or SimpleBlock's track number, timecode relative to its cluster, how many frames it
 * laces together, and (SimpleBlock only) its keyframe flag; a Block's keyframe-ness is decided by
 * its BlockGroup.
 */
export function readBlockHeader(
  bytes: Uint8Array,
  element: Element,
): { track: number; relative: number; keyframe: boolean; frames: number } | null {
  const track = readVint(bytes, element.dataStart, false);
  if (!track) return null;
  const at = element.dataStart + track.length;
  if (at + 3 > element.end) return null;
  const raw = (bytes[at] << 8) | bytes[at + 1];
  const laced = (bytes[at + 2] & 0x06) !== 0;
  if (laced && at + 4 > element.end) return null;
  return {
    track: track.value,
    relative: raw & 0x8000 ? raw - 0x10000 : raw,
    keyframe: (bytes[at + 2] & 0x80) !== 0,
    frames: laced ? bytes[at + 3] + 1 : 1,
  };
}

/** A Void element exactly `length` bytes long (at least 2), its data left as whatever follows. */
export function voidHeader(length: number): Uint8Array {
  const sizeLength = Math.min(8, length - 1);
  const size = length - 1 - sizeLength;
  const out = new Uint8Array(1 + sizeLength);
  out[0] = ID.Void;
  let v = size;
  for (let i = sizeLength; i >= 1; i--) {
    out[i] = v % 256;
    v = Math.floor(v / 256);
  }
  out[1] |= 0x80 >> (sizeLength - 1);
  return out;
}

// --- Writing -----------------------------------------------------------------------------------

export function concat(parts: readonly Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

export function idBytes(id: number): Uint8Array {
  const out: number[] = [];
  for (let v = id; v > 0; v = Math.floor(v / 256)) out.unshift(v % 256);
  return Uint8Array.from(out);
}

/**
 * A size field for `size`, `length` bytes long: by default the shortest that holds it, as the
 * all-ones pattern of each length is reserved for "unknown".
 */
export function sizeBytes(size: number, length = shortestSize(size)): Uint8Array {
  const out = new Uint8Array(length);
  let v = size;
  for (let i = length - 1; i >= 0; i--) {
    out[i] = v % 256;
    v = Math.floor(v / 256);
  }
  out[0] |= 0x80 >> (length - 1);
  return out;
}

function shortestSize(size: number): number {
  let length = 1;
  while (size >= 2 ** (7 * length) - 1) length++;
  return length;
}

export const UNKNOWN_SIZE = Uint8Array.from([0x01, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff]);

export function element(id: number, ...data: Uint8Array[]): Uint8Array {
  return elementOf(id, data);
}

/** As `element`, for children as many as the input holds: spread into a call, they can overflow the stack. */
export function elementOf(id: number, data: readonly Uint8Array[]): Uint8Array {
  const body = concat(data);
  return concat([idBytes(id), sizeBytes(body.length), body]);
}

export function uintElement(id: number, value: number): Uint8Array {
  if (!Number.isSafeInteger(Math.floor(value))) fail("an integer too large to write");
  const out: number[] = [];
  let v = Math.max(0, Math.floor(value));
  do {
    out.unshift(v % 256);
    v = Math.floor(v / 256);
  } while (v > 0);
  return element(id, Uint8Array.from(out));
}

export function float64Element(id: number, value: number): Uint8Array {
  const data = new Uint8Array(8);
  new DataView(data.buffer).setFloat64(0, value);
  return element(id, data);
}
