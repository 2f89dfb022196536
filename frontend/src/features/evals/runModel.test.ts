import { describe, expect, it } from "vitest";
import { readJsonLines } from "./lineReader";
import { applyMessage, distinctFailedFiles, initialProgress, requestFiles, type Progress } from "./runModel";
import { roundedPercentages } from "./format";

/** The UTF-8 bytes of `text`, delivered in pieces cut at the given byte offsets. */
function streamOf(text: string, cuts: number[] = []): ReadableStream<Uint8Array> {
  const bytes = new TextEncoder().encode(text);
  const bounds = [0, ...cuts, bytes.length];
  return new ReadableStream({
    start(controller) {
      for (let i = 1; i < bounds.length; i++) controller.enqueue(bytes.slice(bounds[i - 1], bounds[i]));
      controller.close();
    },
  });
}

async function messagesOf(text: string, cuts: number[] = []) {
  const seen: unknown[] = [];
  await readJsonLines(streamOf(text, cuts), (m) => seen.push(m));
  return seen;
}

describe("readJsonLines", () => {
  it.each([
    ["a line split across reads", '{"type":"start"}\n', [10], [{ type: "start" }]],
    ["blank lines skipped", '{"a":1}\n\n  \n{"a":2}\n', [8], [{ a: 1 }, { a: 2 }]],
    [
      "a final line without a line feed",
      '{"a":1}\n{"type":"complete"}',
      [12],
      [{ a: 1 }, { type: "complete" }],
    ],
    ["a character split between reads", '{"t":"✓"}\n', [7], [{ t: "✓" }]],
    ["a stream without complete", '{"type":"start"}\n', [], [{ type: "start" }]],
  ])("%s", async (_, text, cuts, expected) => {
    expect(await messagesOf(text, cuts)).toEqual(expected);
  });

  it("rejects a line that is no JSON", async () => {
    await expect(messagesOf('{"a":1}\nnot json\n')).rejects.toThrow();
  });
});

describe("applyMessage", () => {
  const ctx = { diffMode: true, selectedCount: 2 };
  const play = (messages: unknown[]) => {
    let state: Progress = { ...initialProgress };
    for (const m of messages) state = applyMessage(state, m, ctx).state;
    return state;
  };

  it("follows a run and lists its failures", () => {
    const state = play([
      { type: "start", total_tasks: 3, total_skipped_existing: 1, diff_mode: true },
      { type: "model_start", model: "m1", model_index: 1, total_models: 2, model_skipped_existing: 1 },
      { type: "task_complete", global_completed_tasks: 1, input_file: "a.png", success: false, model: "m1" },
      { type: "task_complete", global_completed_tasks: 2, success: true },
    ]);
    expect(state).toMatchObject({
      total: 3,
      completed: 2,
      skipped: 1,
      currentModel: "m1",
      lastFile: "a.png",
    });
    expect(state.status).toBe("Processed: unknown file");
    expect(state.failures).toEqual([{ model: "m1", inputFile: "a.png", error: "Unknown error" }]);
    expect(state.complete).toBe(false);
    expect(play([{ type: "model_start", model_skipped_existing: 2 }]).status).toBe(
      "Running model 1/2: Unknown (2 skipped)",
    );
    expect(play([{ type: "complete" }]).complete).toBe(true);
  });

  it("fails the run on an error event", () => {
    expect(() => applyMessage(initialProgress, { type: "error" }, ctx)).toThrow("Eval run failed");
  });
});

describe("the run request's files", () => {
  const setFiles = ["a.png", "b.png", "c.png"];
  it.each([
    ["every set file selected", { mode: "set" as const, selectedSetFiles: new Set(setFiles) }, []],
    [
      "one set file deselected",
      { mode: "set" as const, selectedSetFiles: new Set(["a.png", "c.png"]) },
      ["a.png", "c.png"],
    ],
    ["legacy paths", { mode: "legacy" as const, selectedSetFiles: new Set<string>() }, ["inputs/x.png"]],
    [
      "a re-run's list",
      { mode: "set" as const, selectedSetFiles: new Set(setFiles), rerun: ["b.png"] },
      ["b.png"],
    ],
  ])("%s", (_, options, expected) => {
    expect(requestFiles({ setFiles, selectedLegacy: ["inputs/x.png"], ...options })).toEqual(expected);
  });

  it("re-runs each failed file once however many models failed on it", () => {
    const failures = [
      { model: "m1", inputFile: "a.png", error: "x" },
      { model: "m2", inputFile: "a.png", error: "y" },
      { model: "m2", inputFile: "b.png", error: "y" },
    ];
    expect(distinctFailedFiles(failures)).toEqual(["a.png", "b.png"]);
  });
});

describe("roundedPercentages", () => {
  it.each([
    [[1, 1, 1], 3, ["33.34", "33.33", "33.33"]],
    [[2, 1], 3, ["66.67", "33.33"]],
    [[0, 0], 0, ["0.00", "0.00"]],
    [[1, 0, 2], 3, ["33.33", "0.00", "66.67"]],
  ])("%j over %d", (counts, total, expected) => {
    expect(roundedPercentages(counts, total)).toEqual(expected);
    if (total > 0) expect(expected.reduce((a, b) => a + Number(b), 0)).toBeCloseTo(100, 6);
  });
});
