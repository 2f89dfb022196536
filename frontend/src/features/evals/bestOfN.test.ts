import { describe, expect, it } from "vitest";
import { filtered, neighbours, position, results, resultsCsv, type Vote } from "./bestOfN";

describe("best-of-N results", () => {
  it("counts ties among the voted comparisons so the parts add up to 100", () => {
    const votes: Vote[] = [0, 1, "tie", undefined];
    const r = results(votes, ["a", "b"]);
    expect(r.rows.map((x) => x.pct)).toEqual(["33.34", "33.33"]);
    expect(r.tiesPct).toBe("33.33");
    expect(r.rows.reduce((s, x) => s + Number(x.pct), Number(r.tiesPct))).toBeCloseTo(100, 6);
  });

  it("shows 0.00 while nothing is voted", () => {
    expect(results([undefined], ["a"]).rows[0].pct).toBe("0.00");
  });

  it("filtering to a folder without wins shows 0 of 0 (filtered)", () => {
    const votes: Vote[] = [0, 0, "tie"];
    const kept = filtered(votes, 1);
    expect(kept).toEqual([]);
    expect(position(kept, 0, 1)).toBe("0 of 0 (filtered)");
    expect(position(filtered(votes, "all"), 2, "all")).toBe("3 of 3");
  });
});

describe("best-of-N navigation and copy", () => {
  it.each([
    [[0, 1, 2], 0, undefined, 1],
    [[0, 1, 2], 2, 1, undefined],
    [[1, 3], 3, 1, undefined],
    [[1, 3], 2, undefined, 1],
    [[], 0, undefined, undefined],
  ])("among %j from %i: previous %s, next %s", (kept, current, previous, next) => {
    expect(neighbours(kept, current)).toEqual({ previous, next });
  });

  it("copies a tab-separated line per folder, and one for ties when there are any", () => {
    expect(resultsCsv(results([0, "tie", 0], ["a/x", "b"]))).toBe(
      "a/x\t2\t66.67%\nb\t0\t0.00%\nTies\t1\t33.33%",
    );
    expect(resultsCsv(results([1], ["a", "b"]))).toBe("a\t0\t0.00%\nb\t1\t100.00%");
  });
});
