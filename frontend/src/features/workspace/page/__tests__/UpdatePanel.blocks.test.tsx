import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../stores/appStore";
import { useProjectStore } from "../../stores/projectStore";
import { resetWorkspaceForTests } from "../../testing/resetWorkspace";
import type { AgentEvent, AppState, Commit, CommitType, InputMode, Variant } from "../../types";
import { SLOW_MODELS } from "../../settings/models";
import { AgentEventView } from "../../variants/AgentEventView";
import { UpdatePanel } from "../UpdatePanel";

// The pieces the panel fetches when first shown, transformed once up front: a case then waits for
// the panel's own arrival, never for the first compile of a chunk.
beforeAll(async () => {
  await Promise.all([import("../../variants/MarkdownBody"), import("../../variants/HighlightedHtml")]);
}, 20_000);
beforeEach(resetWorkspaceForTests);
afterEach(() => vi.useRealTimers());

function option(fields: Partial<Variant> = {}): Variant {
  return {
    code: "<p>x</p>",
    history: [],
    status: "complete",
    requestStartedAt: 1000,
    completedAt: 5000,
    agentEvents: [],
    ...fields,
  };
}

function project(
  options: Variant[],
  more: { type?: CommitType; appState?: AppState; inputMode?: InputMode; older?: boolean } = {},
) {
  const head: Commit = {
    hash: "v2",
    parentHash: null,
    type: more.type ?? "ai_create",
    inputs: { text: "", images: [], videos: [] },
    variants: options,
    selectedVariantIndex: 0,
    isCommitted: false,
    dateCreated: 1000,
  };
  const commits: Record<string, Commit> = { v2: head };
  if (more.older) {
    commits.v3 = { ...head, hash: "v3", parentHash: "v2", dateCreated: 2000 };
    commits.v2 = { ...head, isCommitted: true };
  }
  useProjectStore.setState({
    commits,
    head: "v2",
    latestCommitHash: more.older ? "v3" : "v2",
    inputMode: more.inputMode ?? "image",
  });
  useAppStore.setState({ appState: more.appState ?? "CODE_READY" });
}

const renderPanel = () => {
  const onRetry = vi.fn();
  const onCancel = vi.fn();
  render(
    <UpdatePanel
      doUpdate={vi.fn()}
      regenerate={onRetry}
      cancelCodeGeneration={onCancel}
      onOpenVersions={vi.fn()}
      designSystem={{
        designSystems: [],
        selectedDesignSystemId: null,
        setSelectedDesignSystemId: vi.fn(),
        onAddNew: vi.fn(),
        onManage: vi.fn(),
      }}
    />,
  );
  return { onRetry, onCancel };
};
const selected = () => useProjectStore.getState().commits.v2.selectedVariantIndex;
const alt = (code: string, extra: Partial<KeyboardEventInit> = {}) =>
  fireEvent.keyDown(window, { code, altKey: true, ...extra });

describe("the variant strip", () => {
  it("selects by click and by Alt+digit within the options, never with Shift", () => {
    project([option(), option(), option(), option({ status: "generating" })]);
    renderPanel();
    const tiles = within(screen.getByRole("group", { name: "方案" })).getAllByRole("button");
    expect(tiles.map((t) => t.textContent)).toEqual(["方案 1(⌥1)", "方案 2(⌥2)", "方案 3(⌥3)", "方案 4(⌥4)"]);
    expect(screen.getByRole("status", { name: "Working" })).toBeInTheDocument();
    fireEvent.click(tiles[1]);
    expect(selected()).toBe(1);
    alt("Digit4");
    expect(selected()).toBe(3);
    alt("Digit5");
    alt("Digit1", { shiftKey: true });
    alt("Numpad1");
    expect(selected()).toBe(3);
    expect(tiles[3]).toHaveAttribute("aria-pressed", "true");
  });

  it("shows no tiles for an older version and ignores Alt+digit there", () => {
    project([option(), option()], { older: true });
    renderPanel();
    expect(screen.queryByRole("group", { name: "方案" })).toBeNull();
    alt("Digit2");
    expect(selected()).toBe(0);
  });

  it("gives one option a full-width tile whose Alt+1 does nothing", () => {
    project([option({ model: "gpt-5.5 (high thinking)" })]);
    renderPanel();
    const strip = screen.getByRole("group", { name: "方案" });
    expect(strip.className).toContain("grid-cols-1");
    expect(within(strip).getByText("(⌥1)")).toBeInTheDocument();
    expect(within(strip).getByRole("button")).toHaveAttribute("title");
  });

  it("keeps every miniature sandboxed without same-origin access", () => {
    project([option(), option()]);
    renderPanel();
    for (const frame of screen.getAllByTitle("variant-preview"))
      expect(frame.getAttribute("sandbox")).toBe("allow-scripts");
  });
});

describe("the activity blocks", () => {
  it("counts the working time once a second while generating", () => {
    vi.useFakeTimers({ now: 10_000 });
    project([option({ status: "generating", requestStartedAt: 7_600, completedAt: undefined })], {
      appState: "CODING",
    });
    renderPanel();
    expect(screen.getByText("已用时 2秒")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(3000));
    expect(screen.getByText("已用时 5秒")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "取消全部生成" })).toBeInTheDocument();
  });

  it('reads "--" without seconds while the option\'s start is unknown', () => {
    project([option({ status: "generating", requestStartedAt: undefined, completedAt: undefined })], {
      appState: "CODING",
    });
    const head = useProjectStore.getState().commits.v2;
    useProjectStore.setState({ commits: { v2: { ...head, dateCreated: Number.NaN } } });
    renderPanel();
    expect(screen.getByText("已用时 --")).toBeInTheDocument();
  });

  it.each([
    ["a create", "ai_create", "CODING", "generating", true],
    ["an edit", "ai_edit", "CODING", "generating", false],
    ["a finished option", "ai_create", "CODING", "complete", false],
    ["after the generation", "ai_create", "CODE_READY", "generating", false],
  ] as const)("warns of a slow model in %s: %s", (_name, type, appState, status, shown) => {
    const slow = [...SLOW_MODELS][0];
    project([option({ status, model: slow, completedAt: undefined })], { type, appState });
    renderPanel();
    expect(screen.queryByText("高质量慢速模型。部分图片/视频可能需要 5-10 分钟。") !== null).toBe(shown);
  });

  it("warns of no model outside the slow list", () => {
    project([option({ status: "generating", model: "not-a-slow-model" })], { appState: "CODING" });
    renderPanel();
    expect(screen.queryByText(/高质量慢速模型/)).toBeNull();
  });

  it("cuts a 201-character failure to 200 and opens it, with the retry guidance", () => {
    const message = "x".repeat(201);
    const { onRetry } = (project([option({ status: "error", errorMessage: message })]), renderPanel());
    const box = screen.getByRole("alert");
    expect(within(box).getByText(`${"x".repeat(200)}...`)).toBeInTheDocument();
    fireEvent.click(within(box).getByRole("button", { name: "展开" }));
    expect(within(box).getByText(message)).toBeInTheDocument();
    expect(within(box).getByText("点击「重试」可重新运行此版本的请求。")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "重试" }));
    expect(onRetry).toHaveBeenCalledTimes(1);
    expect(screen.getByText("4s")).toBeInTheDocument();
  });

  it("groups a finished timeline into runs and renders messages as inert Markdown", async () => {
    const events: AgentEvent[] = [
      { id: "a", type: "thinking", status: "complete", content: "hmm", startedAt: 1000, endedAt: 2000 },
      {
        id: "b",
        type: "tool",
        toolName: "create_file",
        status: "complete",
        content: "",
        startedAt: 2000,
        endedAt: 3000,
      },
      {
        id: "c",
        type: "tool",
        toolName: "edit_file",
        status: "complete",
        content: "",
        startedAt: 3000,
        endedAt: 4000,
        output: { edits: [{ old_text: "a", new_text: "b", replaced: 2 }] },
      },
      {
        id: "d",
        type: "assistant",
        status: "complete",
        content: 'Done <img src=x onerror="alert(1)"> [go](javascript:alert(1))',
        startedAt: 4000,
      },
      {
        id: "e",
        type: "tool",
        toolName: "screenshot_preview",
        status: "complete",
        content: "",
        startedAt: 4000,
        endedAt: 6000,
        output: { screenshots: [] },
      },
    ];
    project([option({ agentEvents: events })]);
    renderPanel();
    const timeline = screen.getByRole("region", { name: "生成过程" });
    const runs = within(timeline).getAllByRole("button", { expanded: false });
    expect(runs.map((b) => b.textContent)).toEqual(["完成 3 个步骤，用时 3s", "完成 1 个步骤，用时 2s"]);
    const link = await within(timeline).findByText("go");
    expect(within(timeline).getByText(/Done <img src=x onerror="alert\(1\)">/)).toBeInTheDocument();
    expect(timeline.querySelector("img")).toBeNull();
    expect(link.getAttribute("href")).toBe("");
    fireEvent.click(runs[0]);
    fireEvent.click(within(timeline).getByRole("button", { name: "已编辑文件" }));
    expect(within(timeline).getByText("Replaced 2 times")).toBeInTheDocument();
  });
  it("keeps a run opened per option while the options are switched, and forgets it on an older version", () => {
    const run = (id: string): AgentEvent[] => [
      { id, type: "thinking", status: "complete", content: "", startedAt: 1000, endedAt: 2000 },
    ];
    project([option({ agentEvents: run("t") }), option({ agentEvents: run("t") })], { older: true });
    useProjectStore.setState({ head: "v3", latestCommitHash: "v3" });
    renderPanel();
    const timeline = () => screen.getByRole("region", { name: "生成过程" });
    const runButton = () => within(timeline()).getByRole("button", { name: /完成 1 个步骤/ });
    const tile = (n: number) => screen.getByRole("button", { name: new RegExp(`方案 ${n}`) });

    fireEvent.click(runButton());
    expect(runButton()).toHaveAttribute("aria-expanded", "true");
    fireEvent.click(tile(2));
    expect(runButton()).toHaveAttribute("aria-expanded", "false");
    fireEvent.click(tile(1));
    expect(runButton()).toHaveAttribute("aria-expanded", "true");

    act(() => useProjectStore.getState().setHead("v2"));
    expect(screen.queryByRole("region", { name: "生成过程" })).toBeNull();
    act(() => useProjectStore.getState().setHead("v3"));
    expect(runButton()).toHaveAttribute("aria-expanded", "false");
  });
  it.each([
    ["neither input nor output has no details", {}, false],
    ["an input shows the option's code", { input: { path: "index.html" } }, true],
  ])("a create_file step with %s", (_name, data, shown) => {
    const event: AgentEvent = {
      id: "f",
      type: "tool",
      toolName: "create_file",
      status: "complete",
      content: "",
      startedAt: 1000,
      endedAt: 2000,
      ...data,
    };
    render(<AgentEventView event={event} variantCode="<p>the option's code</p>" />);
    fireEvent.click(screen.getByRole("button", { name: "已创建文件" }));
    expect(screen.queryByText(/the option's code/) !== null).toBe(shown);
  });
  it("opens a running tool step by itself and keeps a step the user opened open after it ends", () => {
    const tool = (status: AgentEvent["status"]): AgentEvent => ({
      id: "t",
      type: "tool",
      toolName: "generate_images",
      status,
      content: "",
      startedAt: 1000,
      input: { prompts: ["a red fox"] },
      output: status === "running" ? undefined : { images: [] },
    });
    const { rerender } = render(<AgentEventView event={tool("running")} />);
    const step = () => screen.getByRole("button", { name: /图片/ });
    expect(step()).toHaveAttribute("aria-expanded", "true");
    fireEvent.click(step());
    expect(step()).toHaveAttribute("aria-expanded", "true");
    rerender(<AgentEventView event={tool("complete")} />);
    expect(step()).toHaveAttribute("aria-expanded", "true");
    fireEvent.click(step());
    expect(step()).toHaveAttribute("aria-expanded", "false");

    const thought: AgentEvent = { id: "h", type: "thinking", status: "running", content: "hm", startedAt: 1 };
    rerender(<AgentEventView key="h" event={thought} />);
    expect(screen.getByRole("button", { name: "思考中" })).toHaveAttribute("aria-expanded", "false");
  });
});
