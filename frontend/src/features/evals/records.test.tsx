import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router-dom";
import { TestRouter } from "@/test/TestRouter";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, json, stubFetch, type SeenRequest } from "@/test/fetchStub";
import { toasts } from "@/test/toastMock";
import { AgentRunsPage } from "./AgentRunsPage";
import { plural } from "./format";
import { PromptReportsPage } from "./PromptReportsPage";
import { routerFuture } from "@/shared/lib/routerFuture";

vi.mock("react-hot-toast", () => import("@/test/toastMock"));

const report = (filename: string, session: string, turn: number, extra = {}) => ({
  filename,
  session_id: session,
  turn,
  provider: "openai",
  model: "gpt-x",
  created_at: `2026-01-0${turn}T00:00:00Z`,
  size_bytes: 100,
  ...extra,
});

const run = (id: string, generation: string, variant = 0) => ({
  run_id: id,
  generation_id: generation,
  entry_point: "create",
  variant_index: variant,
  model: "m",
  status: "completed",
  created_at: "2026-01-01T00:00:00Z",
  total_cost_usd: 0.5,
  total_duration_ms: 1200,
});

beforeEach(() => {
  vi.clearAllMocks();
  vi.spyOn(window, "confirm").mockReturnValue(true);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("PromptReportsPage", () => {
  it("shows a request without cost as a dash and a turn without usage as unavailable", async () => {
    stubFetch({
      "GET /prompt-reports": {
        reports: [report("a.json", "s1", 1)],
        total_size_bytes: 100,
        reports_directory: "/r",
      },
      "GET /prompt-reports/content": {
        provider: "openai",
        model: "gpt-x",
        api_model_name: "gpt-x-1",
        session_id: "s1",
        turn: 1,
        created_at: "x",
        usage: null,
        request: { messages: [] },
      },
    });
    render(<PromptReportsPage />, { wrapper: TestRouter });
    expect(
      await screen.findByText("Usage unavailable for this request (turn may not have completed)."),
    ).toBeTruthy();
    expect(screen.getByTitle("Total cost across all turns in this request").textContent).toBe("—");
    expect(screen.getByText("1 request · 1 turn")).toBeTruthy();
  });

  it.each([
    ["removes", ["b.json"], "Select a report to inspect the request."],
    ["keeps", ["a.json", "b.json"], "api: gpt-x-1 · s1 · 1 · x"],
  ])("a prune that %s the open report", async (_, remaining, shown) => {
    const user = userEvent.setup();
    let listed = [
      report("a.json", "s1", 1, { created_at: "2026-02-01T00:00:00Z" }),
      report("b.json", "s2", 1),
    ];
    stubFetch({
      "GET /prompt-reports": () => json({ reports: listed, total_size_bytes: 1, reports_directory: "/r" }),
      "GET /prompt-reports/content": {
        provider: "openai",
        model: "gpt-x",
        api_model_name: "gpt-x-1",
        session_id: "s1",
        turn: 1,
        created_at: "x",
        usage: null,
        request: {},
      },
      "POST /prompt-reports/prune": () => {
        listed = listed.filter((r) => remaining.includes(r.filename));
        return json({ deleted_count: 2 - remaining.length, freed_bytes: 2048 });
      },
    });
    render(<PromptReportsPage />, { wrapper: TestRouter });
    await screen.findByText("api: gpt-x-1 · s1 · 1 · x");
    await user.click(screen.getByRole("button", { name: "Prune reports older than 7 days" }));
    await waitFor(() =>
      expect(toasts().success).toEqual([
        `Pruned ${2 - remaining.length} item${remaining.length === 1 ? "" : "s"}, freed 2.0 KB.`,
      ]),
    );
    expect(await screen.findByText(shown)).toBeTruthy();
  });

  it("drops a report that answers after another was opened", async () => {
    const user = userEvent.setup();
    const slow = deferred<Response>();
    stubFetch({
      "GET /prompt-reports": {
        reports: [
          report("a.json", "s1", 1, { created_at: "2026-03-01T00:00:00Z" }),
          report("b.json", "s2", 2),
        ],
        total_size_bytes: 1,
        reports_directory: "/r",
      },
      "GET /prompt-reports/content": (r: SeenRequest) =>
        r.url.includes("a.json")
          ? slow.promise
          : json({
              provider: "openai",
              model: "gpt-b",
              api_model_name: "B",
              session_id: "s2",
              turn: 2,
              created_at: "y",
              request: {},
            }),
    });
    render(<PromptReportsPage />, { wrapper: TestRouter });
    await user.click(await screen.findByRole("button", { name: "turn 2" }));
    await screen.findByText("api: B · s2 · 2 · y");
    slow.resolve(
      json({
        provider: "openai",
        model: "gpt-a",
        api_model_name: "A",
        session_id: "s1",
        turn: 1,
        created_at: "x",
        request: {},
      }),
    );
    await new Promise((r) => setTimeout(r, 20));
    expect(screen.queryByText("api: A · s1 · 1 · x")).toBeNull();
    expect(screen.getByText("api: B · s2 · 2 · y")).toBeTruthy();
  });
});

describe("AgentRunsPage", () => {
  const events = [
    { type: "llm_call_start", step: 1, api_model_name: "m-api", request: {} },
    { type: "tool_call_start", step: 1, tool_event_id: "t1", name: "generate_images", arguments: {} },
    { type: "llm_call_start", step: 2, api_model_name: "m-api", request: {} },
  ];

  it("shows a tool without an end and a step without an end", async () => {
    stubFetch({
      "GET /agent-runs": { runs: [run("r1", "g1")], total_size_bytes: 10, runs_directory: "/runs" },
      "GET /agent-runs/r1": { run: { ...run("r1", "g1"), provider: "openai" }, events },
    });
    render(<AgentRunsPage />, { wrapper: TestRouter });
    expect(await screen.findByText("No result recorded (run may have been interrupted).")).toBeTruthy();
    expect(screen.getAllByText("LLM call did not complete (run failed or is still in flight).")).toHaveLength(
      2,
    );
    expect(screen.getAllByText(/no usage/)).toHaveLength(2);
  });

  it("an unknown run in the query shows the toast, an empty detail and the list", async () => {
    stubFetch({
      "GET /agent-runs": { runs: [run("r1", "g1")], total_size_bytes: 10, runs_directory: "/runs" },
      "GET /agent-runs/nope": () => json({ detail: "run not found" }, 404),
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <MemoryRouter initialEntries={["/evals/agent-runs?run=nope"]} future={routerFuture}>
        <AgentRunsPage />
      </MemoryRouter>,
    );
    await waitFor(() => expect(toasts().error).toContain("Failed to load run."));
    expect(await screen.findByText("1 generation · 1 run")).toBeTruthy();
    expect(screen.getByTestId("run-detail").textContent).toBe("");
  });

  it.each([
    ["removes", ["r2"], "Select a run to inspect it."],
    ["keeps", ["r1", "r2"], "No timeline events recorded for this run."],
  ])("a prune that %s the open run", async (_, remaining, shown) => {
    const user = userEvent.setup();
    let listed = [run("r1", "g1"), run("r2", "g2")];
    const api = stubFetch({
      "GET /agent-runs": () => json({ runs: listed, total_size_bytes: 1, runs_directory: "/runs" }),
      "GET /agent-runs/r1": {
        run: { ...run("r1", "g1"), stack: "html_css", created_at: "2026-01-01" },
        events: [],
      },
      "POST /agent-runs/prune": () => {
        listed = listed.filter((r) => remaining.includes(r.run_id));
        return json({ deleted_count: 2 - remaining.length, freed_bytes: 10 });
      },
    });
    render(<AgentRunsPage />, { wrapper: TestRouter });
    await screen.findByText("No timeline events recorded for this run.");
    await user.click(screen.getByRole("button", { name: "Prune >7d" }));
    await waitFor(() =>
      expect(toasts().success).toEqual([`Pruned ${plural(2 - remaining.length, "run")}, freed 10 B.`]),
    );
    await waitFor(() => expect(api.paths().filter((p) => p === "GET /agent-runs")).toHaveLength(2));
    await new Promise((r) => setTimeout(r, 20));
    expect(screen.getByText(shown)).toBeTruthy();
  });
});
