import { describe, expect, it } from "vitest";
import type { Commit, CommitType, Prompt } from "../../types";
import { promptSummary, tagOfMarkup, versionHistoryItems } from "../versionModel";

function version(
  hash: string,
  type: CommitType,
  dateCreated: number,
  parentHash: string | null,
  inputs: Partial<Prompt> = {},
): Commit {
  return {
    hash,
    parentHash,
    type,
    inputs: { text: "", images: [], videos: [], ...inputs },
    variants: [],
    selectedVariantIndex: 0,
    isCommitted: true,
    dateCreated,
  };
}

describe("the versions list's rows", () => {
  it("numbers by creation time, newest first, and names a parent only when it is not the version before", () => {
    // Stored out of order on purpose: the numbering follows dateCreated, not insertion.
    const commits = Object.fromEntries(
      [
        version("d", "ai_edit", 40, "a", {
          text: "Make it red",
          selectedElementHtml: '<BUTTON class="x">Go</BUTTON>',
        }),
        version("a", "ai_create", 10, null, {
          text: "ignored for a create",
          images: ["data:image/png;base64,AA"],
        }),
        version("c", "ai_edit", 30, "b", { text: "" }),
        version("b", "ai_edit", 20, "a", { text: "Bigger title" }),
      ].map((c) => [c.hash, c]),
    );
    const rows = versionHistoryItems(commits).map((r) => [
      r.number,
      r.type,
      r.summary,
      r.parentVersion,
      r.selectedElementTag,
      r.images.length,
    ]);
    expect(rows).toEqual([
      [4, "Edit", "Make it red", 1, "button", 0],
      [3, "Edit", "Edit", undefined, undefined, 0],
      [2, "Edit", "Bigger title", undefined, undefined, 0],
      [1, "Create", "Create", undefined, undefined, 1],
    ]);
  });

  it.each([
    ["<div class='a'>", "div"],
    ["<h1_x2>t</h1_x2>", "h1_x2"],
    ["text only", "element"],
    [" <p>", "element"],
  ])("reads the tag of %s as %s", (html, tag) => {
    expect(tagOfMarkup(html)).toBe(tag);
  });
});

describe("the prompt bubble's text", () => {
  it.each([
    [
      "a screenshot create with an empty instruction",
      version("a", "ai_create", 1, null, { text: "  " }),
      "创建",
    ],
    [
      "a create with an instruction",
      version("a", "ai_create", 1, null, { text: "  Dark header \n" }),
      "Dark header",
    ],
    ["an edit", version("b", "ai_edit", 2, "a", { text: "Make it red" }), "Make it red"],
    ["imported code", version("c", "code_create", 1, null), "已导入已有代码。"],
    ["no head", undefined, ""],
  ])("%s", (_name, head, text) => {
    expect(promptSummary(head)).toBe(text);
  });
});
