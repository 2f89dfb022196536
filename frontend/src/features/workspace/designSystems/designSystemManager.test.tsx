import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import toast from "react-hot-toast";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { DesignSystem } from "../settings/vocabulary";
import { DesignSystemManager } from "./DesignSystemManager";

vi.mock("react-hot-toast", () => import("@/test/toastMock"));

describe("the design-system manager", () => {
  const A: DesignSystem = { id: "a", name: "Alpha", content: "red" };
  const B: DesignSystem = { id: "b", name: "Beta", content: "blue" };

  function Manager({
    update,
    initialDefault = "a",
    initialEditingId,
  }: {
    update?: (id: string, name: string, content: string) => Promise<DesignSystem>;
    initialDefault?: string | null;
    initialEditingId?: string | null;
  }) {
    const [list, setList] = useState<DesignSystem[]>([A, B]);
    const [selected, setSelected] = useState<string | null>(initialDefault);
    return (
      <>
        <output data-testid="default">{selected ?? "none"}</output>
        <DesignSystemManager
          designSystems={list}
          selectedDesignSystemId={selected}
          setSelectedDesignSystemId={setSelected}
          initialEditingId={initialEditingId}
          createDesignSystem={async () => A}
          updateDesignSystem={
            update ??
            (async (id, name, content) => {
              const next = { id, name, content };
              setList((l) => l.map((d) => (d.id === id ? next : d)));
              return next;
            })
          }
          deleteDesignSystem={async (id) => setList((l) => l.filter((d) => d.id !== id))}
        />
      </>
    );
  }

  beforeEach(() => {
    vi.mocked(toast.error).mockClear();
    vi.spyOn(console, "error").mockImplementation(() => {});
  });

  it("refuses a blank name, and stores a padded one trimmed", async () => {
    const user = userEvent.setup();
    const update = vi.fn(async (id: string, name: string, content: string) => ({ id, name, content }));
    render(<Manager update={update} />);
    const name = screen.getByLabelText(/名称/);
    expect(name).toHaveValue("Alpha");
    expect(screen.getByRole("button", { name: "已保存" })).toBeDisabled();

    await user.clear(name);
    await user.type(name, "   ");
    await user.click(screen.getByRole("button", { name: "保存修改" }));
    expect(toast.error).toHaveBeenCalledWith("设计系统名称不能为空。");
    expect(update).not.toHaveBeenCalled();

    await user.clear(name);
    await user.type(name, "  Landing  ");
    await user.click(screen.getByRole("button", { name: "保存修改" }));
    expect(update).toHaveBeenCalledWith("a", "Landing", "red");
  });

  it("keeps the form when a save fails", async () => {
    const user = userEvent.setup();
    render(<Manager update={() => Promise.reject(new Error("HTTP 500"))} />);
    await user.type(screen.getByLabelText(/生成指令/), " and bold");
    await user.click(screen.getByRole("button", { name: "保存修改" }));
    expect(toast.error).toHaveBeenCalledWith("保存设计系统失败。");
    expect(screen.getByLabelText(/生成指令/)).toHaveValue("red and bold");
    expect(screen.getByRole("button", { name: "保存修改" })).toBeEnabled();
  });

  it("clears the default when it is deleted and moves on to the next record", async () => {
    const user = userEvent.setup();
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    render(<Manager />);
    await user.click(screen.getByRole("button", { name: "删除" }));
    expect(confirm).toHaveBeenCalledWith("确定删除「Alpha」？此操作不可撤销。");
    expect(screen.getByTestId("default")).toHaveTextContent("none");
    expect(screen.getByLabelText(/名称/)).toHaveValue("Beta");
    expect(screen.getByRole("button", { name: "设为默认" })).toBeInTheDocument();
  });

  it("shows the stored, trimmed name after a save and keeps the form's record when the default moves", async () => {
    const user = userEvent.setup();
    render(<Manager initialDefault="b" />);
    const name = () => screen.getByLabelText(/名称/);
    expect(name()).toHaveValue("Beta");
    await user.type(name(), "  ");
    await user.click(screen.getByRole("button", { name: "保存修改" }));
    expect(name()).toHaveValue("Beta");
    expect(screen.getByRole("button", { name: "已保存" })).toBeDisabled();

    await user.click(screen.getByRole("button", { name: "取消默认" }));
    expect(screen.getByTestId("default")).toHaveTextContent("none");
    expect(name()).toHaveValue("Beta");
  });

  it("follows a new initial record, and keeps the user's choice until another one arrives", async () => {
    const user = userEvent.setup();
    const { rerender } = render(<Manager initialEditingId="a" />);
    expect(screen.getByLabelText(/名称/)).toHaveValue("Alpha");
    rerender(<Manager initialEditingId="b" />);
    expect(screen.getByLabelText(/名称/)).toHaveValue("Beta");
    await user.type(screen.getByLabelText(/生成指令/), "!");
    rerender(<Manager initialEditingId="b" />);
    expect(screen.getByLabelText(/生成指令/)).toHaveValue("blue!");
    rerender(<Manager initialEditingId={null} />);
    expect(screen.getByLabelText(/名称/)).toHaveValue("Beta");
  });

  it("keeps the default when another record is deleted", async () => {
    const user = userEvent.setup();
    vi.spyOn(window, "confirm").mockReturnValue(true);
    render(<Manager />);
    await user.click(screen.getByRole("combobox", { name: "设计系统" }));
    await user.click(await screen.findByRole("option", { name: "Beta" }));
    expect(screen.getByLabelText(/名称/)).toHaveValue("Beta");
    await user.click(screen.getByRole("button", { name: "删除" }));
    expect(screen.getByTestId("default")).toHaveTextContent("a");
    expect(screen.getByLabelText(/名称/)).toHaveValue("Alpha");
    expect(screen.getByRole("button", { name: "取消默认" })).toBeInTheDocument();
  });
});
