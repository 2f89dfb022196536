import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { DesignSystemSelect } from "./DesignSystemSelect";

describe("the design-system select", () => {
  it("reports its opening, so a catalogue that failed to load can load again", async () => {
    // jsdom lays nothing out; the opened list scrolls its selected entry into view.
    Element.prototype.scrollIntoView = () => {};
    const onOpen = vi.fn();
    render(
      <DesignSystemSelect
        designSystems={[]}
        selectedDesignSystemId={null}
        setSelectedDesignSystemId={() => {}}
        onAddNew={() => {}}
        onManage={() => {}}
        onOpen={onOpen}
      />,
    );
    const trigger = screen.getByRole("combobox");
    trigger.focus();
    await userEvent.keyboard("{Enter}");
    expect(onOpen).toHaveBeenCalledTimes(1);
  });
});
