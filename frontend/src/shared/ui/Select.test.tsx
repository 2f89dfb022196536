import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { Select } from "./Select";

const options = [
  { value: "a", label: "Alpha", note: <span>默认</span> },
  { value: "b", label: "Beta" },
];

describe("the shared select", () => {
  it("shows the chosen label without its note, lists the notes, and reports the choice", async () => {
    const onChange = vi.fn();
    render(<Select aria-label="记录" value="a" options={options} onChange={onChange} />);
    const trigger = screen.getByRole("combobox", { name: "记录" });
    expect(trigger).toHaveTextContent(/^Alpha$/);

    await userEvent.click(trigger);
    expect(screen.getByRole("option", { name: "Alpha" })).toHaveTextContent("Alpha默认");
    await userEvent.click(screen.getByRole("option", { name: "Beta" }));
    expect(onChange).toHaveBeenCalledWith("b");
  });

  it("shows the placeholder while nothing is chosen, and opens nothing when disabled", async () => {
    render(
      <Select aria-label="记录" value="" options={options} onChange={() => {}} placeholder="暂无" disabled />,
    );
    const trigger = screen.getByRole("combobox", { name: "记录" });
    expect(trigger).toHaveTextContent("暂无");
    await userEvent.click(trigger);
    expect(screen.queryByRole("option")).toBeNull();
  });
});
