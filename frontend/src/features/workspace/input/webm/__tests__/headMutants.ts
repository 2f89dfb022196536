import { seeded, type Mutant } from "../../__tests__/mutants";
import { children, concat, ID, idBytes, MASTERS, sizeBytes } from "../ebml";

/**
 * Damaged heads for the rewrite's property test: the elements before the first cluster read into
 * a tree, changed as a faulty muxer or a broken copy would change them (a size made unknown, zero
 * or past its parent; an element removed, moved, duplicated, or given another element's ID), and
 * written back with every other size true. Seeded, like `mutants`.
 */

interface Node {
  id: number;
  /** The size field's length as read, kept where the new size fits in it. */
  sizeLength: number;
  size: "true" | "unknown" | "zero" | "past";
  kids?: Node[];
  data?: Uint8Array;
}

/** Bytes kept as they are: the clusters and whatever follows them. */
type Part = Node | Uint8Array;

function read(bytes: Uint8Array, from: number, to: number): Node[] {
  return children(bytes, from, to).map((e) => ({
    id: e.id,
    sizeLength: e.dataStart - e.start - idBytes(e.id).length,
    size: e.unknownSize ? "unknown" : "true",
    ...(MASTERS.has(e.id)
      ? { kids: read(bytes, e.dataStart, e.end) }
      : { data: bytes.slice(e.dataStart, e.end) }),
  }));
}

function sizeField(value: number | "unknown", length: number): Uint8Array {
  // All ones after the marker; built by bytes, as 2^56 - 1 is past what a number holds exactly.
  if (value === "unknown") return new Uint8Array(length).fill(0xff).fill(0xff >> (length - 1), 0, 1);
  return sizeBytes(value, value < 2 ** (7 * length) - 1 ? length : 8);
}

/** The node's bytes; `after` is how many bytes of its parent follow it (for a size past the parent). */
function write(part: Part, after: number): Uint8Array {
  if (part instanceof Uint8Array) return part;
  const body = part.kids ? writeAll(part.kids) : part.data!;
  const size =
    part.size === "unknown"
      ? "unknown"
      : part.size === "zero"
        ? 0
        : part.size === "past"
          ? body.length + after + 1
          : body.length;
  return concat([idBytes(part.id), sizeField(size, part.sizeLength), body]);
}

function writeAll(parts: readonly Part[]): Uint8Array {
  const out: Uint8Array[] = new Array<Uint8Array>(parts.length);
  let after = 0;
  for (let i = parts.length - 1; i >= 0; i--) {
    out[i] = write(parts[i], after);
    after += out[i].length;
  }
  return concat(out);
}

const copy = (node: Node): Node => ({ ...node, kids: node.kids?.map(copy) });

/** IDs an element may be given instead of its own: the ones the rewrite reads. */
const KNOWN_IDS = Object.values(ID);

export function headMutants(source: Uint8Array, count: number, seed: number): Mutant[] {
  const random = seeded(seed);
  const below = (n: number) => Math.floor(random() * n);
  const top = children(source, 0, source.length);
  const segment = top.find((e) => e.id === ID.Segment)!;
  const firstCluster = children(source, segment.dataStart, segment.end).find((e) => e.id === ID.Cluster)!;
  const rest = source.slice(firstCluster.start, segment.end);
  const after = source.slice(segment.end);

  const out: Mutant[] = [];
  for (let i = 0; i < count; i++) {
    const header = read(source, top[0].start, top[0].end)[0];
    const segmentNode: Node = {
      id: ID.Segment,
      sizeLength: segment.dataStart - segment.start - 4,
      size: segment.unknownSize ? "unknown" : "true",
      kids: read(source, segment.dataStart, firstCluster.start),
    };
    // Every element of the head with the list it stands in.
    const places: Array<{ list: Part[]; node: Node; path: string }> = [];
    const collect = (list: Part[], path: string) =>
      list.forEach((node) => {
        if (node instanceof Uint8Array) return;
        const here = `${path}/${node.id.toString(16)}`;
        places.push({ list, node, path: here });
        if (node.kids) collect(node.kids, here);
      });
    const segmentKids: Part[] = segmentNode.kids!;
    const headerList: Part[] = [header];
    collect(headerList, "");
    collect(segmentKids, "");
    segmentKids.push(rest);

    const edits: string[] = [];
    for (let n = 1 + below(2); n > 0; n--) {
      const { list, node, path } = places[below(places.length)];
      const where = list.indexOf(node);
      if (where < 0) continue;
      const kind = below(7);
      if (kind <= 2) {
        node.size = (["unknown", "zero", "past"] as const)[kind];
        edits.push(`${path} size ${node.size}`);
      } else if (kind === 3) {
        list.splice(where, 1);
        edits.push(`${path} removed`);
      } else if (kind === 4 || kind === 5) {
        // Moved or duplicated: within its list, or to the Segment's end behind the clusters.
        if (kind === 4) list.splice(where, 1);
        const to = below(2) === 0 ? list : segmentKids;
        const at = to === segmentKids ? to.length : below(to.length + 1);
        to.splice(at, 0, kind === 4 ? node : copy(node));
        edits.push(
          `${path} ${kind === 4 ? "moved" : "duplicated"} to ${to === segmentKids ? "the end" : at}`,
        );
      } else {
        node.id = KNOWN_IDS[below(KNOWN_IDS.length)];
        edits.push(`${path} given the ID ${node.id.toString(16)}`);
      }
    }
    const bytes = concat([writeAll(headerList), write(segmentNode, after.length), after]);
    out.push({ how: edits.join(", "), bytes });
  }
  return out;
}
