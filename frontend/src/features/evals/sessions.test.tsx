import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TestRouter } from "@/test/TestRouter";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { json, stubFetch, unreachable } from "@/test/fetchStub";
import { toasts } from "@/test/toastMock";
import { EvalSessionsPage } from "./EvalSessionsPage";
import { moveColumn, type Matrix } from "./sessionModel";

vi.mock("react-hot-toast", () => import("@/test/toastMock"));

describe("moveColumn", () => {
  it.each([
    ["onto itself", "b", "b", ["a", "b", "c"]],
    ["onto its right neighbour", "a", "b", ["b", "a", "c"]],
    ["onto its left neighbour", "c", "b", ["a", "c", "b"]],
    ["far right", "a", "c", ["b", "c", "a"]],
    ["far left", "c", "a", ["c", "a", "b"]],
  ])("%s", (_, dragged, target, expected) => {
    expect(moveColumn(["a", "b", "c"], dragged, target)).toEqual(expected);
  });
});

const session = {
  session_id: "s1",
  name: "First",
  eval_set: "set1",
  is_active: true,
  created_at: "2026-01-01T00:00:00Z",
};
const run = (id: string) => ({
  run_id: id,
  status: "completed",
  is_stale: false,
  created_at: "x",
  total_duration_ms: 1000,
  total_cost_usd: 0.02,
  source: "eval",
});
const baseMatrix = (extra: Partial<Matrix> = {}): Matrix => ({
  session: { session_id: "s1", eval_set: "set1" },
  models: ["m1", "m2"],
  model_notes: { m1: "old note" },
  rows: [{ filename: "a.png", image_url: "/eval-sets/set1/images/a.png" }],
  cells: [{ filename: "a.png", model: "m1", runs: [run("r1")] }],
  set_missing: false,
  unmatched_run_count: 0,
  ...extra,
});

function setup(matrix: Matrix, putStatus = 204) {
  const api = stubFetch({
    "GET /eval-sets": [{ name: "set1", display_name: "Set 1", image_count: 1 }],
    "GET /eval-sessions": { sessions: [session] },
    "GET /eval-sessions/s1/matrix": () => json(matrix),
    "PUT /eval-sessions/s1/model-order": () =>
      json(putStatus === 204 ? undefined : { detail: "no" }, putStatus),
    "PUT /eval-sessions/s1/model-notes": () =>
      json(putStatus === 204 ? undefined : { detail: "no" }, putStatus),
  });
  render(<EvalSessionsPage />, { wrapper: TestRouter });
  return api;
}

const headers = () => screen.getAllByTestId("model-column").map((h) => h.firstChild?.textContent);

beforeEach(() => vi.clearAllMocks());
afterEach(() => vi.unstubAllGlobals());

describe("EvalSessionsPage", () => {
  it("sends the new column order, and keeps the old one on screen when the PUT fails", async () => {
    const api = setup(baseMatrix(), 500);
    await screen.findAllByTestId("model-column");
    const [first, second] = screen.getAllByTestId("model-column");
    fireEvent.dragStart(first);
    fireEvent.drop(second);
    await waitFor(() => expect(toasts().error).toEqual(["Failed to save column order."]));
    expect(api.seen.find((r) => r.method === "PUT")?.body).toEqual({ models: ["m2", "m1"] });
    expect(headers()).toEqual(["m1", "m2"]);
  });

  it("stores a blank note as the empty text and offers to add one again", async () => {
    const user = userEvent.setup();
    const api = setup(baseMatrix());
    await user.click(await screen.findByText("old note"));
    const field = screen.getByLabelText("Notes for m1");
    await user.clear(field);
    await user.type(field, "   {Enter}");
    await waitFor(() =>
      expect(api.seen.find((r) => r.url.endsWith("model-notes"))?.body).toEqual({ model: "m1", notes: "" }),
    );
    expect(screen.getAllByText("+ add note")).toHaveLength(2);
  });

  it("keeps the previous note when saving it fails", async () => {
    const user = userEvent.setup();
    setup(baseMatrix(), 500);
    await user.click(await screen.findByText("old note"));
    await user.type(screen.getByLabelText("Notes for m1"), " more{Enter}");
    await waitFor(() => expect(toasts().error).toEqual(["Failed to save notes."]));
    expect(screen.getByText("old note")).toBeTruthy();
  });

  it("shows a set that is gone with its recorded rows and the unmatched runs", async () => {
    setup(baseMatrix({ set_missing: true, unmatched_run_count: 1, rows: [{ filename: "a.png" }] }));
    expect(
      await screen.findByText('The set "set1" no longer exists on disk — showing recorded history only.'),
    ).toBeTruthy();
    expect(screen.getByText("1 run reference images no longer in the set.")).toBeTruthy();
    expect(screen.queryByText("This set has no images. Drop PNGs into the set's inputs folder.")).toBeNull();
    expect(screen.getByText("a.png")).toBeTruthy();
  });

  it("a refresh while running does not overwrite a note being typed", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
      const running = baseMatrix({
        cells: [{ filename: "a.png", model: "m1", runs: [{ ...run("r1"), status: "running" }] }],
      });
      const api = setup(running);
      await user.click(await screen.findByText("old note"));
      await user.type(screen.getByLabelText("Notes for m1"), " typing");
      const before = api.paths().filter((p) => p.endsWith("/matrix")).length;
      await vi.advanceTimersByTimeAsync(10000);
      await waitFor(() => expect(api.paths().filter((p) => p.endsWith("/matrix")).length).toBe(before + 1));
      expect((screen.getByLabelText("Notes for m1") as HTMLInputElement).value).toBe("old note typing");
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("EvalSessionsPage against a backend that is down or refuses", () => {
  const second = { ...session, session_id: "s2", name: "Second", is_active: false };

  it("retries both lists every 2.5 s until the backend answers, then opens the active session", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      let down = true;
      const api = stubFetch({
        "GET /eval-sets": () =>
          down ? unreachable() : json([{ name: "set1", display_name: "Set 1", image_count: 1 }]),
        "GET /eval-sessions": () => (down ? unreachable() : json({ sessions: [second, session] })),
        "GET /eval-sessions/s1/matrix": () => json(baseMatrix()),
      });
      render(<EvalSessionsPage />, { wrapper: TestRouter });
      expect(await screen.findByText("Backend unreachable — retrying…")).toBeTruthy();
      await act(() => vi.advanceTimersByTimeAsync(2500));
      expect(api.paths().filter((p) => p === "GET /eval-sessions")).toHaveLength(2);
      down = false;
      await act(() => vi.advanceTimersByTimeAsync(2500));
      expect(await screen.findAllByTestId("model-column")).toHaveLength(2);
      expect(screen.queryByText("Backend unreachable — retrying…")).toBeNull();
      expect(api.paths()).toContain("GET /eval-sessions/s1/matrix");
      await act(() => vi.advanceTimersByTimeAsync(5000));
      expect(api.paths().filter((p) => p === "GET /eval-sessions")).toHaveLength(3);
    } finally {
      vi.useRealTimers();
    }
  });

  it("stops retrying once one of the two lists answers", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const api = stubFetch({
        "GET /eval-sets": () => unreachable(),
        "GET /eval-sessions": { sessions: [session] },
        "GET /eval-sessions/s1/matrix": () => json(baseMatrix()),
      });
      render(<EvalSessionsPage />, { wrapper: TestRouter });
      expect(await screen.findAllByTestId("model-column")).toHaveLength(2);
      await act(() => vi.advanceTimersByTimeAsync(3 * 2500));
      expect(api.paths().filter((p) => p === "GET /eval-sets")).toHaveLength(1);
      expect(screen.queryByText("Backend unreachable — retrying…")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ["succeeds", 200, 200, { success: ["Session activated."], error: [] }, 2],
    [
      "succeeds while the list cannot be read again",
      200,
      500,
      { success: ["Session activated."], error: [] },
      2,
    ],
    ["fails", 500, 200, { success: [], error: ["Failed to activate session."] }, 1],
  ])("activating a session that %s", async (_, status, relist, shown, listed) => {
    const user = userEvent.setup();
    let lists = 0;
    const api = stubFetch({
      "GET /eval-sets": [],
      "GET /eval-sessions": () =>
        lists++ === 0 || relist === 200
          ? json({
              sessions:
                status === 200 && lists > 1
                  ? [
                      { ...session, is_active: false },
                      { ...second, is_active: true },
                    ]
                  : [session, second],
            })
          : json({ detail: "down" }, relist),
      "GET /eval-sessions/s1/matrix": () => json(baseMatrix()),
      "POST /eval-sessions/s2/activate": () => json(status === 200 ? { ok: true } : { detail: "no" }, status),
    });
    render(<EvalSessionsPage />, { wrapper: TestRouter });
    await user.click(await screen.findByRole("button", { name: "Activate" }));
    await waitFor(() => expect(toasts()).toEqual(shown));
    expect(api.seen.find((r) => r.method === "POST")).toMatchObject({ body: undefined });
    expect(api.paths().filter((p) => p === "GET /eval-sessions")).toHaveLength(listed);
    // The activated session no longer offers "Activate"; the other one does.
    const offers = within(screen.getByTestId("session-list"))
      .getAllByRole("button", { name: "Activate" })
      .map((b) => b.parentElement?.textContent);
    expect(offers).toEqual([
      status === 200 ? expect.stringContaining("First") : expect.stringContaining("Second"),
    ]);
  });
});
