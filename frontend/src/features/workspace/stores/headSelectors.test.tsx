import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { resetWorkspaceForTests } from "../testing/resetWorkspace";
import { useHeadVariant, useHeadVariantCount } from "./headSelectors";
import { createCommit } from "./projectHelpers";
import { useProjectStore } from "./projectStore";

beforeEach(() => resetWorkspaceForTests());

describe("the head's narrow reads", () => {
  it("re-render a view of one option only when that option changes", () => {
    const commit = createCommit({
      type: "ai_create",
      parentHash: null,
      inputs: { text: "", images: [], videos: [] },
      variants: [{ code: "" }, { code: "" }],
    });
    act(() => {
      useProjectStore.getState().addCommit(commit);
      useProjectStore.getState().setHead(commit.hash);
    });
    let renders = 0;
    const first = renderHook(() => {
      renders++;
      return useHeadVariant(0);
    });
    const count = renderHook(() => useHeadVariantCount());
    const before = renders;

    act(() => {
      for (let i = 0; i < 20; i++)
        useProjectStore.getState().appendCommitCodes(new Map([[commit.hash, new Map([[1, `<p>${i}</p>`]])]]));
    });
    expect(renders).toBe(before);
    expect(count.result.current).toBe(2);

    act(() => useProjectStore.getState().appendCommitCode(commit.hash, 0, "<h1>"));
    expect(renders).toBe(before + 1);
    expect(first.result.current?.code).toBe("<h1>");
  });
});
