import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router-dom";
import { afterEach, describe, expect, it, vi } from "vitest";
import { captureConsole } from "@/test/console";
import { json, stubFetch } from "@/test/fetchStub";
import { RunEvalsPage } from "./RunEvalsPage";
import { routerFuture } from "@/shared/lib/routerFuture";

const lines = (...messages: object[]) => messages.map((m) => JSON.stringify(m)).join("\n");

function setup(streams: string[]) {
  const bodies = [...streams];
  const api = stubFetch({
    "GET /models": { models: ["m1", "m2"], stacks: ["html_tailwind", "html_css"] },
    "GET /eval-sets": [{ name: "s1", display_name: "Set one", image_count: 2 }],
    "GET /eval-sets/s1": { kind: "image", images: [{ filename: "a.png" }, { filename: "b.png" }] },
    "GET /eval_input_files": [{ path: "inputs/x.png", name: "x.png" }],
    "GET /eval-sessions/active": () => json(null),
    "POST /run_evals_stream": () => new Response(bodies.shift() ?? "", { status: 200 }),
  });
  render(
    <MemoryRouter future={routerFuture}>
      <RunEvalsPage />
    </MemoryRouter>,
  );
  return api;
}

const runBodies = (api: ReturnType<typeof stubFetch>) =>
  api.seen.filter((r) => r.url.endsWith("/run_evals_stream")).map((r) => r.body);

afterEach(() => vi.unstubAllGlobals());

describe("RunEvalsPage", () => {
  it("runs a whole set with an empty file list, then re-runs each failed file once", async () => {
    const user = userEvent.setup();
    const failing = lines(
      { type: "start", total_tasks: 4, diff_mode: false },
      {
        type: "task_complete",
        global_completed_tasks: 1,
        input_file: "a.png",
        success: false,
        model: "m1",
        error: "boom",
      },
      { type: "task_complete", global_completed_tasks: 2, input_file: "a.png", success: false, model: "m2" },
      { type: "task_complete", global_completed_tasks: 3, input_file: "b.png", success: true, model: "m1" },
      { type: "complete", completed_tasks: 4, total_tasks: 4 },
    );
    const api = setup([failing, lines({ type: "complete" })]);
    await user.click(await screen.findByLabelText("m1"));
    await user.click(screen.getByLabelText("m2"));
    await user.click(screen.getByRole("button", { name: "Eval set" }));
    await screen.findByText("No active session — one will be created automatically.");
    await screen.findByLabelText("b.png");
    await user.click(screen.getByRole("button", { name: "Run Evals" }));
    expect(await screen.findByText("Evaluation run complete")).toBeTruthy();
    expect(document.title).toBe("✓ Evals Complete");
    expect(screen.getByText("Failures (2)")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Re-run failures" }));
    await waitFor(() => expect(runBodies(api)).toHaveLength(2));
    expect(runBodies(api)).toEqual([
      { models: ["m1", "m2"], stack: "html_tailwind", files: [], diff_mode: true, set_name: "s1" },
      { models: ["m1", "m2"], stack: "html_tailwind", files: ["a.png"], diff_mode: true, set_name: "s1" },
    ]);
  });

  it("sends the chosen names when one set file is deselected", async () => {
    const user = userEvent.setup();
    const api = setup([lines({ type: "complete" })]);
    await user.click(await screen.findByLabelText("m2"));
    await user.click(screen.getByRole("button", { name: "Eval set" }));
    await user.click(await screen.findByLabelText("a.png"));
    await user.click(screen.getByRole("button", { name: "Run Evals" }));
    await waitFor(() => expect(runBodies(api)).toHaveLength(1));
    expect(runBodies(api)[0]).toMatchObject({ models: ["m2"], files: ["b.png"], set_name: "s1" });
  });

  it.each([
    [
      "a stream that ends without complete",
      lines({ type: "start", total_tasks: 2 }),
      "Evaluation run interrupted before completion",
      "⚠ Evals Interrupted",
    ],
    [
      "an error event",
      lines({ type: "start", total_tasks: 2 }, { type: "error", message: "x" }),
      "Evaluation run failed",
      "❌ Eval Error",
    ],
    ["a line that is no JSON", "not json\n", "Evaluation run failed", "❌ Eval Error"],
  ])("shows %s", async (_, body, status, title) => {
    const errors = captureConsole("error");
    const user = userEvent.setup();
    const api = setup([body]);
    await user.click(await screen.findByLabelText("m1"));
    await waitFor(() =>
      expect(screen.getByRole("button", { name: "Run Evals" })).toHaveProperty("disabled", false),
    );
    await user.click(screen.getByRole("button", { name: "Run Evals" }));
    expect(await screen.findByText(status)).toBeTruthy();
    expect(document.title).toBe(title);
    expect(runBodies(api)[0]).toMatchObject({ files: ["inputs/x.png"], set_name: null });
    expect(errors.messages()).toEqual(status === "Evaluation run failed" ? ["Eval run failed"] : []);
  });
});
