import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, useLocation } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { json, stubFetch, unreachable } from "@/test/fetchStub";
import { toasts } from "@/test/toastMock";
import { CompareSessionsPage } from "./CompareSessionsPage";
import { chipLabel, compareImages, compareKey, keptSelection } from "./compareModel";
import type { Matrix, MatrixRun } from "./sessionModel";
import { routerFuture } from "@/shared/lib/routerFuture";

vi.mock("react-hot-toast", () => import("@/test/toastMock"));

const run = (id: string, status = "completed"): MatrixRun => ({
  run_id: id,
  status,
  is_stale: false,
  created_at: "2026-01-01T00:00:00Z",
  total_duration_ms: 1500,
  total_cost_usd: 0.02,
  source: "eval",
});

const matrix = (extra: Partial<Matrix> = {}): Matrix => ({
  session: { session_id: "s2", eval_set: "set1" },
  models: ["m1", "m2", "m3"],
  model_notes: { m2: "the fast one" },
  rows: [
    { filename: "a.png", image_url: "/eval-sets/set1/images/a.png" },
    { filename: "b.png", image_url: "/eval-sets/set1/images/b.png" },
    { filename: "c.png", image_url: "/eval-sets/set1/images/c.png" },
  ],
  cells: [
    { filename: "a.png", model: "m1", runs: [run("a1")] },
    { filename: "a.png", model: "m2", runs: [run("a2-new", "failed"), run("a2-old")] },
    { filename: "b.png", model: "m2", runs: [run("b2")] },
    { filename: "c.png", model: "m3", runs: [run("c3")] },
  ],
  set_missing: false,
  unmatched_run_count: 0,
  ...extra,
});

describe("the compare rules", () => {
  it.each([
    ["gpt-5-preview", "gpt-5"],
    ["claude-opus (high thinking)", "claude-opus (high)"],
    ["o3 (low effort)", "o3 (low)"],
    ["plain", "plain"],
  ])("labels %s as %s", (id, label) => expect(chipLabel(id)).toBe(label));

  it("keeps the chosen models the session still has, else its first two", () => {
    expect(keptSelection(["a", "b", "c"], ["c", "x"])).toEqual(["c"]);
    expect(keptSelection(["a", "b", "c"], ["x"])).toEqual(["a", "b"]);
  });

  it("lists the images a chosen model finished, with each model's first completed attempt", () => {
    const images = compareImages(matrix(), ["m1", "m2"]);
    expect(images.map((i) => [i.row.filename, i.outputs.map((o) => o.run.run_id)])).toEqual([
      ["a.png", ["a1", "a2-old"]],
      ["b.png", ["b2"]],
    ]);
    expect(compareImages(matrix(), ["m4"])).toEqual([]);
  });

  // Image 1 of 3 has two outputs (slots: source, 1, 2); image 0 and 2 have one.
  const outputs = [1, 2, 1];
  it.each([
    ["ArrowRight", { image: 1, shown: 2 }, { image: 1, shown: 0 }],
    ["ArrowLeft", { image: 1, shown: 0 }, { image: 1, shown: 2 }],
    ["ArrowDown", { image: 2, shown: 1 }, { image: 0, shown: 1 }],
    ["]", { image: 1, shown: 2 }, { image: 2, shown: 1 }],
    ["ArrowUp", { image: 0, shown: 0 }, { image: 2, shown: 0 }],
    ["[", { image: 1, shown: 1 }, { image: 0, shown: 1 }],
    ["s", { image: 1, shown: 2 }, { image: 1, shown: 0 }],
    ["0", { image: 1, shown: 1 }, { image: 1, shown: 0 }],
    ["2", { image: 1, shown: 0 }, { image: 1, shown: 2 }],
    ["3", { image: 1, shown: 0 }, undefined],
    ["x", { image: 1, shown: 0 }, undefined],
  ])("%s from %o goes to %o", (key, from, to) => {
    expect(compareKey(key, from, 3, (i) => outputs[i])).toEqual(to);
  });
});

function Address() {
  const location = useLocation();
  return <output data-testid="address">{location.search}</output>;
}

const sessions = [
  { session_id: "s1", name: "One", eval_set: "set1", is_active: true, created_at: "x" },
  { session_id: "s2", name: "Two", eval_set: "set1", is_active: false, created_at: "x" },
];

function renderAt(search: string) {
  render(
    <MemoryRouter initialEntries={[`/evals/compare${search}`]} future={routerFuture}>
      <CompareSessionsPage />
      <Address />
    </MemoryRouter>,
  );
}

const visibleFrame = () =>
  screen
    .getAllByTitle(/output$/)
    .filter((f) => !(f.parentElement as HTMLElement).hidden)
    .map((f) => f.getAttribute("src"));

beforeEach(() => vi.clearAllMocks());
afterEach(() => vi.unstubAllGlobals());

describe("CompareSessionsPage", () => {
  it("opens the session of the query and flips outputs per image by keys and chips", async () => {
    const user = userEvent.setup();
    const api = stubFetch({
      "GET /eval-sessions": { sessions },
      "GET /eval-sessions/s2/matrix": matrix(),
    });
    renderAt("?session=s2");
    expect(await screen.findByTestId("compare-position")).toHaveProperty("textContent", "a.png · 1 / 2");
    expect(api.paths()).not.toContain("GET /eval-sessions/s1/matrix");
    expect(screen.getByRole("button", { name: "m2" }).title).toBe("the fast one");
    const frames = screen.getAllByTitle(/output$/);
    expect(frames.map((f) => f.getAttribute("sandbox"))).toEqual(["allow-scripts", "allow-scripts"]);
    expect(visibleFrame()).toEqual([expect.stringMatching(/\/agent-runs\/a1\/output$/)]);

    fireEvent.keyDown(document.body, { key: "ArrowRight" });
    expect(visibleFrame()).toEqual([expect.stringMatching(/a2-old\/output$/)]);
    fireEvent.keyDown(document.body, { key: "s" });
    expect(visibleFrame()).toEqual([]);
    expect(screen.getByTestId("compare-source").hidden).toBe(false);
    fireEvent.keyDown(document.body, { key: "]" });
    expect(screen.getByTestId("compare-position").textContent).toBe("b.png · 2 / 2");
    expect(screen.getByTestId("compare-source").hidden).toBe(false);
    fireEvent.keyDown(screen.getByLabelText("Session"), { key: "]" });
    expect(screen.getByTestId("compare-position").textContent).toBe("b.png · 2 / 2");

    await user.click(screen.getByRole("button", { name: "m3" }));
    expect(screen.getByTestId("compare-position").textContent).toBe("b.png · 2 / 3");
    expect(visibleFrame()).toEqual([expect.stringMatching(/b2\/output$/)]);
    for (const m of ["m1", "m2", "m3"]) await user.click(screen.getByRole("button", { name: m }));
    expect(screen.getByText("No completed runs for the selected models. Toggle models above.")).toBeTruthy();
    expect(screen.queryAllByTitle(/output$/)).toEqual([]);
  });

  it("falls back to the active session, sets the query, and drops a matrix answer for a session left", async () => {
    const user = userEvent.setup();
    let answerFirst: (r: Response) => void = () => {};
    stubFetch({
      "GET /eval-sessions": { sessions },
      "GET /eval-sessions/s1/matrix": () => new Promise<Response>((resolve) => (answerFirst = resolve)),
      "GET /eval-sessions/s2/matrix": matrix(),
    });
    renderAt("?session=gone");
    await waitFor(() => expect(screen.getByTestId("address").textContent).toBe("?session=s1"));
    expect(screen.getByText("Loading…")).toBeTruthy();
    await user.selectOptions(screen.getByLabelText("Session"), "s2");
    await screen.findByTestId("compare-position");
    await act(async () => answerFirst(json(matrix({ rows: [], cells: [] }))));
    expect(screen.getByTestId("compare-position").textContent).toBe("a.png · 1 / 2");
    expect(screen.getByTestId("address").textContent).toBe("?session=s2");
  });

  it("retries an unreachable backend and reports a matrix that fails", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      let down = true;
      stubFetch({
        "GET /eval-sessions": () => (down ? unreachable() : json({ sessions })),
        "GET /eval-sessions/s1/matrix": () => json({ detail: "boom" }, 500),
      });
      renderAt("");
      expect(await screen.findByText("Backend unreachable — retrying…")).toBeTruthy();
      down = false;
      await act(() => vi.advanceTimersByTimeAsync(2500));
      await waitFor(() => expect(toasts().error).toEqual(["Failed to load session data."]));
      expect(screen.queryByText("Backend unreachable — retrying…")).toBeNull();
      expect(screen.queryByText("Loading…")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("shows the notices of a set that is gone", async () => {
    stubFetch({
      "GET /eval-sessions": { sessions },
      "GET /eval-sessions/s1/matrix": matrix({ set_missing: true, unmatched_run_count: 2 }),
    });
    renderAt("");
    expect(
      await screen.findByText('The set "set1" no longer exists on disk — showing recorded history only.'),
    ).toBeTruthy();
    expect(screen.getByText("2 runs reference images no longer in the set.")).toBeTruthy();
  });
});
