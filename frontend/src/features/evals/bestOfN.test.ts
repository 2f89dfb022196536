import { describe, expect, it } from "vitest";
import { filtered, position, results, type Vote } from "./bestOfN";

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
