import {
  children,
  concat,
  element,
  fail,
  float64Element,
  ID,
  idBytes,
  readBlockHeader,
  readUint,
  uintElement,
  UNKNOWN_SIZE,
  voidHeader,
  type Element,
} from "./ebml";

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

export interface RecordingFacts {
  ebmlHeader: Uint8Array;
  /** Info's children other than Duration, as read. */
  infoChildren: Uint8Array[];
  /** Tracks as read, with DefaultDuration dropped. */
  tracks: Uint8Array;
  /** Tags of the old head, kept after the new head's Cues. */
  tags: Uint8Array[];
  /** Cues and SeekHeads behind the first cluster: they point into the old layout. */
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
  return {
    head,
    media: mediaParts(bytes, facts),
    duration: facts.duration,
    cueCount: facts.cues.length,
  };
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

export function readRecording(bytes: Uint8Array): RecordingFacts {
  const top = children(bytes, 0, bytes.length);
  const header = top.find((e) => e.id === ID.EBML);
  const segment = top.find((e) => e.id === ID.Segment);
  if (!header || !segment) fail("no EBML header or Segment");

  let info: Element | undefined;
  let tracks: Element | undefined;
  let headEnd = segment.end;
  const clusters: Element[] = [];
  const tags: Uint8Array[] = [];
  const staleIndexes: Element[] = [];
  for (const child of children(bytes, segment.dataStart, segment.end)) {
    if (child.id === ID.Cluster) {
      if (clusters.length === 0) headEnd = child.start;
      clusters.push(child);
    } else if (clusters.length === 0) {
      if (child.id === ID.Info) info ??= child;
      if (child.id === ID.Tracks) tracks ??= child;
      if (child.id === ID.Tags) tags.push(bytes.slice(child.start, child.end));
    } else if ((child.id === ID.Cues || child.id === ID.SeekHead) && child.end - child.start >= 2) {
      staleIndexes.push(child);
    }
  }

  // Like an MP4 without fragments: no media to play.
  if (clusters.length === 0) fail("no clusters");

  const infoKids = info ? children(bytes, info.dataStart, info.end) : [];
  const scaleElement = infoKids.find((e) => e.id === ID.TimecodeScale);
  const scale = (scaleElement && readUint(bytes, scaleElement)) || DEFAULT_TIMECODE_SCALE;
  const trackList = tracks ? readTracks(bytes, tracks) : { entries: [], encoded: element(ID.Tracks) };

  const video = trackList.entries.find((t) => t.type === 1);
  const audio = trackList.entries.find((t) => t.type === 2);
  const timeline = readTimeline(bytes, clusters, (video ?? audio)?.number, video !== undefined);

  return {
    ebmlHeader: bytes.slice(header.start, header.end),
    infoChildren: infoKids.filter((e) => e.id !== ID.Duration).map((e) => bytes.slice(e.start, e.end)),
    tracks: trackList.encoded,
    tags,
    staleIndexes,
    cues: timeline.cues,
    duration: durationOf(timeline.blockTimes, video, audio, scale),
    headEnd,
  };
}

function readTracks(bytes: Uint8Array, tracks: Element): { entries: TrackFacts[]; encoded: Uint8Array } {
  const entries: TrackFacts[] = [];
  const parts: Uint8Array[] = [];
  for (const child of children(bytes, tracks.dataStart, tracks.end)) {
    if (child.id !== ID.TrackEntry) {
      parts.push(bytes.slice(child.start, child.end));
      continue;
    }
    const facts: TrackFacts = { number: 0, type: 0, codecDelay: 0 };
    const kept: Uint8Array[] = [];
    for (const field of children(bytes, child.dataStart, child.end)) {
      if (field.id === ID.DefaultDuration) continue;
      if (field.id === ID.TrackNumber) facts.number = readUint(bytes, field);
      if (field.id === ID.TrackType) facts.type = readUint(bytes, field);
      if (field.id === ID.CodecDelay) facts.codecDelay = readUint(bytes, field);
      kept.push(bytes.slice(field.start, field.end));
    }
    entries.push(facts);
    parts.push(element(ID.TrackEntry, ...kept));
  }
  return { entries, encoded: element(ID.Tracks, ...parts) };
}

interface BlockFacts {
  track: number;
  relative: number;
  keyframe: boolean;
}

/**
 * Absolute block times per track, and a cue for each cluster whose first block of the cue track
 * can start decoding: for video only a keyframe (audio blocks all can).
 */
function readTimeline(
  bytes: Uint8Array,
  clusters: readonly Element[],
  cueTrack: number | undefined,
  keyframesOnly: boolean,
) {
  const blockTimes = new Map<number, number[]>();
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
        if (block) pushBlock(bytes, block, blocks, keyframe);
      }
    }
    for (const { track, relative } of blocks) {
      const times = blockTimes.get(track) ?? [];
      times.push(timecode + relative);
      blockTimes.set(track, times);
    }
    const first = blocks.find((b) => b.track === cueTrack);
    if (first && (first.keyframe || !keyframesOnly))
      cues.push({
        track: first.track,
        time: Math.max(0, timecode + first.relative),
        clusterStart: cluster.start,
      });
  }
  return { blockTimes, cues };
}

function pushBlock(bytes: Uint8Array, block: Element, into: BlockFacts[], keyframe?: boolean) {
  const header = readBlockHeader(bytes, block);
  if (header) into.push({ ...header, keyframe: keyframe ?? header.keyframe });
}

/**
 * The later-ending of the two tracks (video when equal): its last block time plus the distance
 * between its last two blocks, less its codec delay.
 */
function durationOf(
  blockTimes: ReadonlyMap<number, number[]>,
  video: TrackFacts | undefined,
  audio: TrackFacts | undefined,
  scale: number,
): number {
  const last = (track: TrackFacts | undefined) => {
    const times = track ? blockTimes.get(track.number) : undefined;
    return times && times.length > 0 ? times[times.length - 1] : undefined;
  };
  const videoLast = last(video);
  const audioLast = last(audio);
  let track: TrackFacts | undefined;
  if (videoLast !== undefined && (audioLast === undefined || videoLast >= audioLast)) track = video;
  else if (audioLast !== undefined) track = audio;
  if (!track) return 0;

  const times = blockTimes.get(track.number)!;
  const end = times[times.length - 1];
  const step = times.length >= 2 ? end - times[times.length - 2] : 0;
  return Math.max(0, Math.floor(end + step - track.codecDelay / scale));
}

/**
 * One layout of the head, assuming the head is `previousSize` bytes long: EBML header, a Segment of
 * unknown size, SeekHead, Info (Duration first), Tracks, Cues, and the old head's Tags.
 */
export function layoutHead(facts: RecordingFacts, previousSize: number): Uint8Array {
  const segmentHeader = concat([idBytes(ID.Segment), UNKNOWN_SIZE]);
  const segmentDataStart = facts.ebmlHeader.length + segmentHeader.length;
  // A cluster moves by the change in the head's size; positions count from the Segment's data.
  const clusterPosition = (start: number) => start - facts.headEnd + previousSize - segmentDataStart;

  const info = element(ID.Info, float64Element(ID.Duration, facts.duration), ...facts.infoChildren);
  const cues = element(
    ID.Cues,
    ...facts.cues.map((cue) =>
      element(
        ID.CuePoint,
        uintElement(ID.CueTime, cue.time),
        element(
          ID.CueTrackPositions,
          uintElement(ID.CueTrack, cue.track),
          uintElement(ID.CueClusterPosition, clusterPosition(cue.clusterStart)),
        ),
      ),
    ),
  );

  // The SeekHead's size depends on the positions it holds, the first of which is its own size.
  let seekHead: Uint8Array = new Uint8Array(0);
  for (let pass = 0; pass < MAX_LAYOUT_PASSES; pass++) {
    const infoAt = seekHead.length;
    const next = element(
      ID.SeekHead,
      seek(ID.Info, infoAt),
      seek(ID.Tracks, infoAt + info.length),
      seek(ID.Cues, infoAt + info.length + facts.tracks.length),
    );
    const settled = next.length === seekHead.length;
    seekHead = next;
    if (settled) break;
  }
  return concat([facts.ebmlHeader, segmentHeader, seekHead, info, facts.tracks, cues, ...facts.tags]);
}

function seek(id: number, position: number): Uint8Array {
  return element(ID.Seek, element(ID.SeekID, idBytes(id)), uintElement(ID.SeekPosition, position));
}
