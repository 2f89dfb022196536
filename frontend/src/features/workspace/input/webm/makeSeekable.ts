import {
  children,
  concat,
  element,
  elementOf,
  fail,
  float64Element,
  ID,
  idBytes,
  readBlockHeader,
  readElement,
  readHeader,
  readUint,
  childUint,
  uintElement,
  UNKNOWN_SIZE,
  voidHeader,
  walk,
  type Element,
} from "./ebml";
import { checkRecording } from "./checkRecording";

/**
 * Recordings come out of the browser's recorder as a live stream: no duration, no index. This
 * rewrites the metadata in front of the first cluster so that players know the length and can seek;
 * the recorded media after it is never touched. A cue goes only where a cluster's video starts
 * with a keyframe (a seek that lands elsewhere cannot decode), and an index the recorder already
 * wrote behind the clusters is blanked, so the Segment holds one Cues: ours.
 */

export const CONVERGENCE_ERROR = "Failed to converge to a stable metadata size";
const MAX_LAYOUT_PASSES = 10;
const DEFAULT_TIMECODE_SCALE = 1_000_000;

export interface Cue {
  track: number;
  /** Absolute time in TimecodeScale units. */
  time: number;
  /** Offset of the cluster in the input. */
  clusterStart: number;
}

/** A top-level element behind the clusters that stays where it is, reached through the SeekHead. */
interface Trailing {
  id: number;
  start: number;
}

export interface RecordingFacts {
  ebmlHeader: Uint8Array;
  /** Info's children other than Duration, as read. */
  infoChildren: Uint8Array[];
  /** Tracks as read, with DefaultDuration dropped where no laced block needs it. */
  tracks: Uint8Array;
  /** The old head's other elements (Tags, Chapters, Attachments, unknown ones), kept after the Cues. */
  kept: Uint8Array[];
  /** Chapters, Tags and Attachments behind the clusters. */
  trailing: Trailing[];
  /** Indexes and metadata behind the first cluster that the new head replaces. */
  staleIndexes: Element[];
  cues: Cue[];
  /** In TimecodeScale units. */
  duration: number;
  /** Where the first cluster starts: everything before it is the old head. */
  headEnd: number;
}

interface TrackFacts {
  number: number;
  type: number;
  codecDelay: number;
  /** Nanoseconds per frame, 0 when not given. */
  defaultDuration: number;
}

/** The rewritten recording: a new head followed by the input's bytes from its first cluster on. */
export interface SeekableRecording {
  head: Uint8Array;
  /**
   * The input from its first cluster on, as views of it (not copies); an old index in it is
   * turned into a Void element of the same size by a new header in front of its bytes.
   */
  media: Uint8Array[];
  duration: number;
  cueCount: number;
}

export function makeSeekable(bytes: Uint8Array): SeekableRecording {
  const facts = readRecording(bytes);
  const head = layoutUntilStable((previousSize) => layoutHead(facts, previousSize));
  const media = mediaParts(bytes, facts);
  // A file that players would refuse is a failure, not a rewritten recording.
  checkRecording(concat([head, ...media]));
  return { head, media, duration: facts.duration, cueCount: facts.cues.length };
}

function mediaParts(bytes: Uint8Array, facts: RecordingFacts): Uint8Array[] {
  const parts: Uint8Array[] = [];
  let at = facts.headEnd;
  for (const stale of facts.staleIndexes) {
    const blank = voidHeader(stale.end - stale.start);
    parts.push(bytes.subarray(at, stale.start), blank);
    at = stale.start + blank.length;
  }
  parts.push(bytes.subarray(at));
  return parts;
}

/**
 * Positions written into the head depend on the head's own size: lay it out again with the size of
 * the previous pass until the size stays the same.
 */
export function layoutUntilStable(layout: (previousSize: number) => Uint8Array): Uint8Array {
  let size = 0;
  for (let pass = 0; pass < MAX_LAYOUT_PASSES; pass++) {
    const head = layout(size);
    if (head.length === size) return head;
    size = head.length;
  }
  throw new Error(CONVERGENCE_ERROR);
}

/** Rewritten by the new head, so dropped from the old one. */
const REWRITTEN = new Set<number>([
  ID.SeekHead,
  ID.Info,
  ID.Tracks,
  ID.Cues,
  ID.Void,
  ID.CRC32,
  ID.EBML,
  ID.Segment,
]);
/** Replaced by the new head where they stand behind the clusters. */
const STALE = new Set<number>([ID.SeekHead, ID.Info, ID.Tracks, ID.Cues]);
const SOUGHT = new Set<number>([ID.Chapters, ID.Tags, ID.Attachments]);

export function readRecording(bytes: Uint8Array): RecordingFacts {
  // The whole file once, before anything is read from it: nesting past the bound fails here, even
  // in what the rewrite would drop, and nothing below follows deeper than this did.
  walk(bytes, () => {});
  const top = children(bytes, 0, bytes.length);
  const header = top.find((e) => e.id === ID.EBML);
  const segment = top.find((e) => e.id === ID.Segment);
  if (!header || !segment) fail("no EBML header or Segment");

  const kids = children(bytes, segment.dataStart, segment.end);
  const first = kids.findIndex((k) => k.id === ID.Cluster);
  // Like an MP4 without fragments: no media to play.
  if (first < 0) fail("no clusters");
  const headEnd = kids[first].start;
  const clusters = kids.filter((k) => k.id === ID.Cluster);
  const kept = kids.slice(0, first).filter((k) => !REWRITTEN.has(k.id));
  const behind = kids.slice(first + 1);

  // Info and Tracks may stand behind the clusters: the first of each wherever it is, else where
  // a SeekHead says.
  const info = kids.find((k) => k.id === ID.Info) ?? sought(bytes, segment, kids, ID.Info);
  const tracks = kids.find((k) => k.id === ID.Tracks) ?? sought(bytes, segment, kids, ID.Tracks);

  const infoKids = info ? children(bytes, info.dataStart, info.end) : [];
  const scaleElement = infoKids.find((e) => e.id === ID.TimecodeScale);
  const scale = (scaleElement && readUint(bytes, scaleElement)) || DEFAULT_TIMECODE_SCALE;
  const entries = tracks ? readTrackEntries(bytes, tracks) : [];

  const video = entries.find((t) => t.type === 1);
  const audio = entries.find((t) => t.type === 2);
  const timeline = readTimeline(bytes, clusters, (video ?? audio)?.number, video !== undefined);

  return {
    ebmlHeader: bytes.slice(header.start, header.end),
    infoChildren: infoKids.filter((e) => e.id !== ID.Duration).map((e) => bytes.slice(e.start, e.end)),
    tracks: tracks ? encodeTracks(bytes, tracks, timeline.laced) : element(ID.Tracks),
    kept: kept.map((k) => bytes.slice(k.start, k.end)),
    trailing: behind.filter((k) => SOUGHT.has(k.id)).map(({ id, start }) => ({ id, start })),
    staleIndexes: behind.filter((k) => STALE.has(k.id) && k.end - k.start >= 2),
    cues: timeline.cues,
    duration: durationOf(timeline.ends, entries, scale),
    headEnd,
  };
}

/** Most SeekHeads followed: one may point at another, and no chain of them may go on for ever. */
const MAX_SEEK_HEADS = 8;

/** The element of `id` that a SeekHead of the Segment points at, if it is inside the file. */
function sought(
  bytes: Uint8Array,
  segment: Element,
  kids: readonly Element[],
  id: number,
): Element | undefined {
  const heads = kids.filter((k) => k.id === ID.SeekHead);
  const seen = new Set(heads.map((h) => h.start));
  for (let i = 0; i < heads.length && i < MAX_SEEK_HEADS; i++) {
    for (const seek of children(bytes, heads[i].dataStart, heads[i].end)) {
      const fields = children(bytes, seek.dataStart, seek.end);
      const target = childUint(bytes, fields, ID.SeekID);
      const position = childUint(bytes, fields, ID.SeekPosition);
      if (position === undefined || (target !== id && target !== ID.SeekHead)) continue;
      const at = segment.dataStart + position;
      // The header first: only the element sought, or a SeekHead that will be followed, is
      // measured, so that entries pointing into one run of unknown sizes do not each walk it.
      const found = at < segment.end ? readHeader(bytes, at, segment.end) : null;
      if (found?.id === id && found.fits) return readElement(bytes, at, segment.end)!;
      if (found?.id === ID.SeekHead && !seen.has(at) && heads.length < MAX_SEEK_HEADS) {
        seen.add(at);
        heads.push(readElement(bytes, at, segment.end)!);
      }
    }
  }
  return undefined;
}

function readTrackEntries(bytes: Uint8Array, tracks: Element): TrackFacts[] {
  return children(bytes, tracks.dataStart, tracks.end)
    .filter((child) => child.id === ID.TrackEntry)
    .map((child) => {
      const fields = children(bytes, child.dataStart, child.end);
      const uint = (id: number) => {
        const field = fields.find((f) => f.id === id);
        return field ? readUint(bytes, field) : 0;
      };
      return {
        number: uint(ID.TrackNumber),
        type: uint(ID.TrackType),
        codecDelay: uint(ID.CodecDelay),
        defaultDuration: uint(ID.DefaultDuration),
      };
    });
}

/**
 * Tracks as read, less DefaultDuration: except in a track with laced blocks, whose frames after
 * the first in a block take their times from it.
 */
function encodeTracks(bytes: Uint8Array, tracks: Element, laced: ReadonlySet<number>): Uint8Array {
  const parts: Uint8Array[] = [];
  for (const child of children(bytes, tracks.dataStart, tracks.end)) {
    if (child.id !== ID.TrackEntry) {
      parts.push(bytes.slice(child.start, child.end));
      continue;
    }
    const fields = children(bytes, child.dataStart, child.end);
    const number = childUint(bytes, fields, ID.TrackNumber);
    const keep = number !== undefined && laced.has(number);
    const kept = fields
      .filter((f) => keep || f.id !== ID.DefaultDuration)
      .map((f) => bytes.slice(f.start, f.end));
    parts.push(elementOf(ID.TrackEntry, kept));
  }
  return elementOf(ID.Tracks, parts);
}

interface BlockFacts {
  track: number;
  relative: number;
  keyframe: boolean;
  frames: number;
  /** BlockDuration, in TimecodeScale units. */
  duration?: number;
}

/** A track's last block, and the step per frame the blocks before it took. */
export interface TrackEnd {
  time: number;
  frames: number;
  duration?: number;
  /** Time from the block before the last to the last, per frame of the block before. */
  step?: number;
}

/**
 * Each track's last block, the tracks that lace, and a cue for each cluster whose first block of
 * the cue track can start decoding: for video only a keyframe (audio blocks all can).
 */
function readTimeline(
  bytes: Uint8Array,
  clusters: readonly Element[],
  cueTrack: number | undefined,
  keyframesOnly: boolean,
) {
  const ends = new Map<number, TrackEnd>();
  const laced = new Set<number>();
  const cues: Cue[] = [];
  for (const cluster of clusters) {
    let timecode = 0;
    const blocks: BlockFacts[] = [];
    for (const child of children(bytes, cluster.dataStart, cluster.end)) {
      if (child.id === ID.Timecode) timecode = readUint(bytes, child);
      else if (child.id === ID.SimpleBlock) pushBlock(bytes, child, blocks);
      else if (child.id === ID.BlockGroup) {
        const fields = children(bytes, child.dataStart, child.end);
        const block = fields.find((e) => e.id === ID.Block);
        // A Block is a keyframe when its group refers to no other block.
        const keyframe = !fields.some((e) => e.id === ID.ReferenceBlock);
        const duration = childUint(bytes, fields, ID.BlockDuration);
        if (block) pushBlock(bytes, block, blocks, keyframe, duration);
      }
    }
    for (const { track, relative, frames, duration } of blocks) {
      const time = timecode + relative;
      const before = ends.get(track);
      const step = before && time > before.time ? (time - before.time) / before.frames : before?.step;
      ends.set(track, { time, frames, duration, step });
      if (frames > 1) laced.add(track);
    }
    const first = blocks.find((b) => b.track === cueTrack);
    if (first && (first.keyframe || !keyframesOnly))
      cues.push({
        track: first.track,
        time: Math.max(0, timecode + first.relative),
        clusterStart: cluster.start,
      });
  }
  return { ends, laced, cues };
}

function pushBlock(
  bytes: Uint8Array,
  block: Element,
  into: BlockFacts[],
  keyframe?: boolean,
  duration?: number,
) {
  const header = readBlockHeader(bytes, block);
  if (header) into.push({ ...header, keyframe: keyframe ?? header.keyframe, duration });
}

/**
 * The end of the last frame of any track: its block's time plus the block's length (BlockDuration,
 * else a DefaultDuration per frame, else the step per frame before it), less the track's codec
 * delay. Never 0 where a frame exists: a lone frame of unknown length lasts one unit.
 */
function durationOf(
  ends: ReadonlyMap<number, TrackEnd>,
  entries: readonly TrackFacts[],
  scale: number,
): number {
  // The first entry of each number, as a player takes it.
  const byNumber = new Map<number, TrackFacts>();
  for (const entry of entries) if (!byNumber.has(entry.number)) byNumber.set(entry.number, entry);
  let latest: number | undefined;
  for (const [number, last] of ends) {
    const track = byNumber.get(number);
    if (!track || (track.type !== 1 && track.type !== 2)) continue;
    const perFrame = track.defaultDuration > 0 ? track.defaultDuration / scale : last.step;
    const length = last.duration ?? (perFrame === undefined ? 0 : last.frames * perFrame);
    const end = last.time + length - track.codecDelay / scale;
    latest = Math.max(latest ?? end, end);
  }
  return latest === undefined ? 0 : Math.max(1, Math.floor(latest));
}

/**
 * One layout of the head, assuming the head is `previousSize` bytes long: EBML header, a Segment of
 * unknown size, SeekHead, Info (Duration first), Tracks, Cues, and the old head's other elements.
 */
export function layoutHead(facts: RecordingFacts, previousSize: number): Uint8Array {
  const segmentHeader = concat([idBytes(ID.Segment), UNKNOWN_SIZE]);
  const segmentDataStart = facts.ebmlHeader.length + segmentHeader.length;
  // What stands behind the head moves by the change in its size; positions count from the
  // Segment's data.
  const position = (start: number) => start - facts.headEnd + previousSize - segmentDataStart;

  const info = elementOf(ID.Info, [float64Element(ID.Duration, facts.duration), ...facts.infoChildren]);
  const cues = elementOf(
    ID.Cues,
    facts.cues.map((cue) =>
      element(
        ID.CuePoint,
        uintElement(ID.CueTime, cue.time),
        element(
          ID.CueTrackPositions,
          uintElement(ID.CueTrack, cue.track),
          uintElement(ID.CueClusterPosition, position(cue.clusterStart)),
        ),
      ),
    ),
  );
  const trailing = facts.trailing.map((t) => seek(t.id, position(t.start)));

  // The SeekHead's size depends on the positions it holds, the first of which is its own size.
  let seekHead: Uint8Array = new Uint8Array(0);
  for (let pass = 0; pass < MAX_LAYOUT_PASSES; pass++) {
    const infoAt = seekHead.length;
    const next = elementOf(ID.SeekHead, [
      seek(ID.Info, infoAt),
      seek(ID.Tracks, infoAt + info.length),
      seek(ID.Cues, infoAt + info.length + facts.tracks.length),
      ...trailing,
    ]);
    const settled = next.length === seekHead.length;
    seekHead = next;
    if (settled) break;
  }
  return concat([facts.ebmlHeader, segmentHeader, seekHead, info, facts.tracks, cues, ...facts.kept]);
}

function seek(id: number, position: number): Uint8Array {
  return element(ID.Seek, element(ID.SeekID, idBytes(id)), uintElement(ID.SeekPosition, position));
}
