import {
  children,
  concat,
  elementOf,
  ID,
  idBytes,
  MASTERS,
  sizeBytes,
  TOP_LEVEL,
  type Element,
} from "../ebml";

/**
 * Recordings with elements nested far past what the reader follows: `depth` elements of one
 * master, each inside the one before, put into a real recording at one of `PLACES`. Sizes all
 * unknown, all known, or alternating (unknown outermost); every size around the nest stays true.
 */

export const SIZES = ["unknown", "known", "mixed"] as const;
export type Sizes = (typeof SIZES)[number];

export const PLACES = [
  "before the first cluster",
  "in Info",
  "in a TrackEntry",
  "in the first cluster",
  "in a BlockGroup",
  "behind the clusters",
] as const;
export type Place = (typeof PLACES)[number];

export interface DeepCase {
  id: number;
  sizes: Sizes;
  place: Place;
}

/** Every master the reader knows, in every size pattern, at every place. */
export const DEEP_CASES: readonly DeepCase[] = [...MASTERS].flatMap((id) =>
  SIZES.flatMap((sizes) => PLACES.map((place) => ({ id, sizes, place }))),
);

export const describeCase = ({ id, sizes, place }: DeepCase, depth: number) =>
  `${depth} levels of ${id.toString(16)}, sizes ${sizes}, ${place}`;

/**
 * Whether the reader sees nesting at all: an unknown size ends where a top-level element starts,
 * so top-level elements of unknown size, "nested", are a run of empty siblings.
 */
export const nests = ({ id, sizes }: DeepCase) => sizes !== "unknown" || !TOP_LEVEL.has(id);

/** The headers are laid out innermost first, so that a known size is the length of what it holds. */
export function nest(id: number, depth: number, sizes: Sizes, inner = new Uint8Array(0)): Uint8Array {
  const headers = new Array<Uint8Array>(depth);
  let length = inner.length;
  for (let level = depth - 1; level >= 0; level--) {
    const unknown = sizes === "unknown" || (sizes === "mixed" && level % 2 === 0);
    headers[level] = concat([idBytes(id), unknown ? Uint8Array.of(0xff) : sizeBytes(length)]);
    length += headers[level].length;
  }
  return concat([...headers, inner]);
}

/**
 * `payload` put at `at`, inside the elements of `holders` (outermost first): each of known size is
 * written again around its new content; one of unknown size needs no change.
 */
function insert(bytes: Uint8Array, holders: readonly Element[], at: number, payload: Uint8Array) {
  let piece = payload;
  let from = at;
  let to = at;
  for (const holder of [...holders].reverse()) {
    if (holder.unknownSize) continue;
    const data = [bytes.subarray(holder.dataStart, from), piece, bytes.subarray(to, holder.end)];
    piece = elementOf(holder.id, data);
    from = holder.start;
    to = holder.end;
  }
  return concat([bytes.subarray(0, from), piece, bytes.subarray(to)]);
}

export function deepInput(source: Uint8Array, { id, sizes, place }: DeepCase, depth: number): Uint8Array {
  const within = (parent: Element) => children(source, parent.dataStart, parent.end);
  const segment = children(source, 0, source.length).find((e) => e.id === ID.Segment)!;
  const kids = within(segment);
  const cluster = kids.find((e) => e.id === ID.Cluster)!;
  const payload = nest(id, depth, sizes);
  switch (place) {
    case "before the first cluster":
      return insert(source, [segment], cluster.start, payload);
    case "in Info": {
      const info = kids.find((e) => e.id === ID.Info)!;
      return insert(source, [segment, info], info.end, payload);
    }
    case "in a TrackEntry": {
      const tracks = kids.find((e) => e.id === ID.Tracks)!;
      const entry = within(tracks)[0];
      return insert(source, [segment, tracks, entry], entry.end, payload);
    }
    case "in the first cluster":
      return insert(source, [segment, cluster], within(cluster)[0].end, payload);
    case "in a BlockGroup": {
      // The cluster's first BlockGroup, in front of its Block; a new one where it has none.
      const group = within(cluster).find((e) => e.id === ID.BlockGroup);
      if (group) return insert(source, [segment, cluster, group], group.dataStart, payload);
      return insert(source, [segment, cluster], within(cluster)[0].end, elementOf(ID.BlockGroup, [payload]));
    }
    case "behind the clusters":
      return insert(source, [segment], segment.end, payload);
  }
}
