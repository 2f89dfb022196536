import { children, fail, ID, childUint, readUintOr, walk, type Element } from "./ebml";

/**
 * What a player needs of a rewritten recording before it is handed on: every size inside its
 * parent, no unknown size inside an element of known size, no nesting past `MAX_DEPTH`, a track
 * it can play, a cluster, and every SeekHead and Cues position on the element it names. Fails
 * with the module's error.
 */
export function checkRecording(bytes: Uint8Array): void {
  const top = checkedTop(bytes);
  if (top[0]?.id !== ID.EBML || top[0].unknownSize) fail("the output starts with no EBML header");
  const segment = top[1];
  if (segment?.id !== ID.Segment) fail("the output has no Segment after its EBML header");

  const kids = children(bytes, segment.dataStart, segment.end);
  const starts = new Map(kids.map((k) => [k.start, k.id]));
  if (!kids.some((k) => k.id === ID.Cluster)) fail("the output has no cluster");
  const tracks = kids.find((k) => k.id === ID.Tracks);
  if (!tracks || usableTracks(bytes, tracks) === 0) fail("the output has no track to play");

  const pointsAt = (position: number | undefined, id: number) =>
    position !== undefined && starts.get(segment.dataStart + position) === id;
  for (const seekHead of kids.filter((k) => k.id === ID.SeekHead))
    for (const seek of children(bytes, seekHead.dataStart, seekHead.end)) {
      const fields = children(bytes, seek.dataStart, seek.end);
      const id = childUint(bytes, fields, ID.SeekID);
      const position = childUint(bytes, fields, ID.SeekPosition);
      if (id === undefined || !pointsAt(position, id)) fail("a SeekHead entry points at nothing it names");
    }
  for (const cues of kids.filter((k) => k.id === ID.Cues))
    for (const point of children(bytes, cues.dataStart, cues.end))
      for (const positions of children(bytes, point.dataStart, point.end).filter(
        (e) => e.id === ID.CueTrackPositions,
      )) {
        const at = children(bytes, positions.dataStart, positions.end).find(
          (e) => e.id === ID.CueClusterPosition,
        );
        if (!pointsAt(readUintOr(bytes, at), ID.Cluster)) fail("a cue points at no cluster start");
      }
}

/** A codec name as Matroska writes them ("V_VP8", "A_OPUS"); anything else no player can choose a decoder by. */
const CODEC_NAME = /^[VASB]_[\x21-\x7e]+$/;

/** Track entries with a number, a type and a codec. */
export function usableTracks(bytes: Uint8Array, tracks: Element): number {
  let count = 0;
  for (const entry of children(bytes, tracks.dataStart, tracks.end)) {
    if (entry.id !== ID.TrackEntry) continue;
    const fields = children(bytes, entry.dataStart, entry.end);
    const number = childUint(bytes, fields, ID.TrackNumber);
    const type = childUint(bytes, fields, ID.TrackType);
    const codec = fields.find((f) => f.id === ID.CodecID);
    const name =
      codec && codec.end - codec.dataStart <= 64
        ? String.fromCharCode(...bytes.subarray(codec.dataStart, codec.end)).replace(/\0+$/, "")
        : "";
    if (number && type && CODEC_NAME.test(name)) count++;
  }
  return count;
}

/** The top-level elements, every element below them checked on the way. */
function checkedTop(bytes: Uint8Array): Element[] {
  const top: Element[] = [];
  walk(
    bytes,
    (e, parent) => {
      if (!e.fits) fail(`an element at ${e.start} larger than its parent`);
      if (e.unknownSize && parent && !parent.unknownSize)
        fail(`an unknown size inside a known one at ${e.start}`);
      if (!parent) top.push(e);
    },
    (pos) => fail(`an element cut short at ${pos}`),
  );
  return top;
}
