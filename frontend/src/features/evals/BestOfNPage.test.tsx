import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TestRouter } from "@/test/TestRouter";
import { afterEach, expect, it, vi } from "vitest";
import { stubFetch } from "@/test/fetchStub";
import { BestOfNPage } from "./BestOfNPage";

afterEach(() => vi.unstubAllGlobals());

it("takes vote keys from the window but not while a form control has the focus", async () => {
  const user = userEvent.setup();
  stubFetch({
    "GET /output_folders": [
      { name: "a", path: "results/a" },
      { name: "b", path: "results/b" },
    ],
    "GET /best-of-n-evals": {
      evals: [{ input: "data:image/png;base64,AA==", outputs: ["<p>A</p>", "<p>B</p>"] }],
      folder_names: ["a", "b"],
    },
  });
  render(<BestOfNPage />, { wrapper: TestRouter });
  await screen.findByRole("option", { name: "a" });
  await user.selectOptions(screen.getByLabelText("Model 1"), "results/a");
  await user.click(screen.getByRole("button", { name: "Add Model" }));
  await user.selectOptions(screen.getByLabelText("Model 2"), "results/b");
  await user.click(screen.getByRole("button", { name: "Start Comparison" }));
  const filter = await screen.findByLabelText("Filter");
  fireEvent.keyDown(filter, { key: "2", code: "Digit2" });
  expect(screen.queryByText("✓")).toBeNull();
  fireEvent.keyDown(document.body, { key: "2", code: "Digit2" });
  expect(screen.getByText("✓")).toBeTruthy();
});
