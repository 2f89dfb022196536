import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TestRouter } from "@/test/TestRouter";
import { afterEach, describe, expect, it, vi } from "vitest";
import { json, stubFetch, unreachable } from "@/test/fetchStub";
import { InputComparePage } from "./InputComparePage";

afterEach(() => vi.unstubAllGlobals());

async function compare(left: string, right: string) {
  const user = userEvent.setup();
  render(<InputComparePage />, { wrapper: TestRouter });
  if (left) await user.type(screen.getByLabelText("Left JSON"), left.replace(/[[{]/g, "$&$&"));
  if (right) await user.type(screen.getByLabelText("Right JSON"), right.replace(/[[{]/g, "$&$&"));
  await user.click(screen.getByRole("button", { name: "Compare Inputs" }));
}

describe("InputComparePage", () => {
  it.each([
    ["a blank side", () => json({}), "x", "", "Paste both JSON payloads before comparing."],
    [
      "a refusal with detail",
      () => json({ detail: "Left JSON is not valid JSON" }, 400),
      "x",
      "y",
      "Left JSON is not valid JSON",
    ],
    ["a failed request", unreachable, "x", "y", "Compare request failed."],
  ])("shows %s", async (_, answer, left, right, shown) => {
    stubFetch({ "POST /openai-input-compare": answer });
    await compare(left, right);
    expect(await screen.findByText(shown)).toBeTruthy();
  });

  it("shows the comparison", async () => {
    const api = stubFetch({
      "POST /openai-input-compare": {
        common_prefix_items: 1,
        left_item_count: 2,
        right_item_count: 2,
        difference: null,
        formatted: "same",
      },
    });
    await compare("[1]", "[2]");
    expect(await screen.findByText("No difference found. Both inputs match exactly.")).toBeTruthy();
    expect(api.seen[0].body).toEqual({ left_json: "[1]", right_json: "[2]" });
  });
});
