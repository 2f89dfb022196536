import { fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useProjectStore } from "../../stores/projectStore";
import { resetWorkspaceForTests } from "../../testing/resetWorkspace";
import type { Commit } from "../../types";
import { VersionHistory } from "../VersionHistory";

const VIDEO = "data:video/webm;base64,AAAA";

function videoProject() {
  const v1: Commit = {
    hash: "v1",
    parentHash: null,
    type: "ai_create",
    inputs: { text: "", images: [], videos: [VIDEO] },
    variants: [
      { code: "<p>x</p>", history: [], status: "complete", requestStartedAt: 1000, agentEvents: [] },
    ],
    selectedVariantIndex: 0,
    isCommitted: false,
    dateCreated: 1000,
  };
  const v2: Commit = { ...v1, hash: "v2", parentHash: "v1", dateCreated: 2000 };
  useProjectStore.setState({ commits: { v1, v2 }, head: "v2", latestCommitHash: "v2", inputMode: "video" });
}

let played: HTMLMediaElement[];

beforeEach(() => {
  resetWorkspaceForTests();
  played = [];
  vi.spyOn(HTMLMediaElement.prototype, "play").mockImplementation(function (this: HTMLMediaElement) {
    played.push(this);
    return Promise.resolve();
  });
  vi.spyOn(HTMLMediaElement.prototype, "load").mockImplementation(() => {});
});

describe("a version card's play sign", () => {
  it.each([
    ["a closed card", false],
    ["a card already opened with its chevron", true],
  ])("opens %s and plays its video without changing the head", (_name, openedFirst) => {
    videoProject();
    render(<VersionHistory onClose={() => {}} />);
    const card = screen.getByRole("listitem", { name: "版本 1" });
    if (openedFirst) fireEvent.click(within(card).getByRole("button", { name: "展开" }));

    fireEvent.click(within(card).getByRole("button", { name: "播放视频" }));

    const shown = card.querySelectorAll("video[controls]");
    expect(shown).toHaveLength(1);
    expect(played).toEqual([shown[0]]);
    expect(useProjectStore.getState().head).toBe("v2");
  });

  it("plays again on a second press", () => {
    videoProject();
    render(<VersionHistory onClose={() => {}} />);
    const card = screen.getByRole("listitem", { name: "版本 1" });
    fireEvent.click(within(card).getByRole("button", { name: "播放视频" }));
    fireEvent.click(within(card).getByRole("button", { name: "播放视频" }));
    expect(played).toHaveLength(2);
  });
});
