import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, json, stubFetch } from "@/test/fetchStub";
import { freshProtectedStorage, loggedInAs } from "@/shared/account/__tests__/platformFixture";
import { DEFAULT_TOOL, normalizeToolIcon, type ToolEntry, type ToolIcon } from "../../config";
import { withIcon, type Notice } from "../consoleModel";
import { IconEditor } from "../IconEditor";

/** Holds one tool the way the console does: icon changes go through the iconColor rule. */
function Host({ initial }: { initial: Partial<ToolEntry> }) {
  const [tool, setTool] = useState<ToolEntry>({ ...DEFAULT_TOOL, ...initial });
  const [notice, setNotice] = useState<Notice | null>(null);
  return (
    <>
      <IconEditor
        value={normalizeToolIcon(tool.icon)}
        onChange={(icon) => setTool(withIcon(tool, icon))}
        onNotice={setNotice}
      />
      <output data-testid="tool">{JSON.stringify({ icon: tool.icon, iconColor: tool.iconColor })}</output>
      <output data-testid="notice">{notice ? `${notice.kind}:${notice.text}` : ""}</output>
    </>
  );
}

const state = () => JSON.parse(screen.getByTestId("tool").textContent!);
const notice = () => screen.getByTestId("notice").textContent;
const png = () => new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], "logo.png", { type: "image/png" });

// Radix tabs switch on the press, as a pointer does.
const openTab = (name: string) => fireEvent.mouseDown(screen.getByRole("tab", { name }));

function pick(file: File) {
  return act(async () => {
    fireEvent.change(screen.getByTestId("icon-file"), { target: { files: [file] } });
  });
}

beforeEach(freshProtectedStorage);
afterEach(() => vi.unstubAllGlobals());

describe("IconEditor", () => {
  it.each([
    [{ type: "icon", value: "zap", color: "#197BEB" }, "内置图标", "内置图标：zap"],
    [{ type: "image", value: "https://cdn.example/a.png" }, "上传图片", "https://cdn.example/a.png"],
    [{ type: "url", value: "https://cdn.example/b.png" }, "图片 URL", "https://cdn.example/b.png"],
  ])("opens %j on the tab of its type", (icon, tab, caption) => {
    render(<Host initial={{ icon: icon as ToolIcon }} />);
    expect(screen.getByRole("tab", { selected: true })).toHaveTextContent(tab);
    expect(screen.getByText(caption)).toBeInTheDocument();
  });

  it("picks glyphs and colours; a colour also becomes the tile colour", () => {
    render(
      <Host initial={{ icon: { type: "icon", value: "image", color: "#197BEB" }, iconColor: "#197BEB" }} />,
    );
    const grid = screen.getByRole("tabpanel");
    expect(within(grid).getAllByRole("button", { pressed: false })).toHaveLength(23 + 8 - 2);
    expect(
      within(grid)
        .getAllByRole("button", { pressed: true })
        .map((b) => b.title),
    ).toEqual(["image", "#197BEB"]);
    fireEvent.click(within(grid).getByTitle("rocket"));
    expect(state()).toEqual({
      icon: { type: "icon", value: "rocket", color: "#197BEB" },
      iconColor: "#197BEB",
    });
    fireEvent.click(screen.getByRole("button", { name: "背景颜色 #FF6A3D" }));
    expect(state()).toEqual({
      icon: { type: "icon", value: "rocket", color: "#FF6A3D" },
      iconColor: "#FF6A3D",
    });
    expect(screen.getByRole("button", { name: "背景颜色 #FF6A3D" })).toHaveAttribute("aria-pressed", "true");
    expect(within(grid).getByTitle("rocket")).toHaveAttribute("aria-pressed", "true");
  });

  it("turns a picture back into a built-in icon, keeping the tile colour where no colour is given", () => {
    render(
      <Host initial={{ icon: { type: "url", value: "https://cdn.example/b.png" }, iconColor: "#0E9F6E" }} />,
    );
    openTab("内置图标");
    fireEvent.click(screen.getByTitle("camera"));
    expect(state()).toEqual({ icon: { type: "icon", value: "camera" }, iconColor: "#0E9F6E" });

    render(<Host initial={{ icon: { type: "image", value: "https://cdn.example/c.png" } }} />);
    fireEvent.click(screen.getAllByRole("button", { name: "恢复内置图标" })[0]);
    expect(JSON.parse(screen.getAllByTestId("tool")[1].textContent!).icon).toEqual({
      type: "icon",
      value: "box",
      color: "#197BEB",
    });
    expect(screen.getAllByRole("tab", { selected: true })[1]).toHaveTextContent("内置图标");
  });

  it("applies a trimmed address as a linked picture and ignores an empty one", () => {
    render(<Host initial={{ icon: "image", iconColor: "#7C5CFF" }} />);
    openTab("图片 URL");
    const field = screen.getByPlaceholderText("https://…");
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.click(screen.getByRole("button", { name: "应用" }));
    expect(notice()).toBe("");
    fireEvent.change(field, { target: { value: "  https://cdn.example/d.png " } });
    fireEvent.click(screen.getByRole("button", { name: "应用" }));
    expect(state()).toEqual({
      icon: { type: "url", value: "https://cdn.example/d.png" },
      iconColor: "#7C5CFF",
    });
    expect(notice()).toBe("ok:已应用 URL");
  });

  it("uploads with the bearer token and shows the returned picture", async () => {
    await loggedInAs("13800000000", "tok-op");
    const answer = deferred<Response>();
    const platform = stubFetch({ "POST /api/platform/upload": () => answer.promise });
    render(<Host initial={{ icon: "image" }} />);
    openTab("上传图片");
    expect(screen.getByTestId("icon-file")).toHaveAttribute(
      "accept",
      "image/png,image/jpeg,image/svg+xml,image/webp,image/gif,image/x-icon",
    );
    await pick(png());
    expect(screen.getByRole("button", { name: "上传中…" })).toBeDisabled();
    await act(async () => answer.resolve(json({ url: "http://127.0.0.1:7002/api/platform/uploads/x1" })));

    const [request] = platform.seen;
    expect(request.headers).toEqual({ Authorization: "Bearer tok-op" });
    expect((request.body as FormData).get("file")).toBeInstanceOf(File);
    expect(state().icon).toEqual({ type: "image", value: "http://127.0.0.1:7002/api/platform/uploads/x1" });
    expect(notice()).toBe("ok:图片上传成功");
    expect(screen.getByRole("img", { name: "已上传" })).toHaveAttribute(
      "src",
      "http://127.0.0.1:7002/api/platform/uploads/x1",
    );
    expect(screen.getByRole("button", { name: "选择本地图片上传（≤2MB）" })).toBeEnabled();
    openTab("图片 URL");
    expect(screen.getByPlaceholderText("https://…")).toHaveValue(
      "http://127.0.0.1:7002/api/platform/uploads/x1",
    );
  });

  it.each([
    ["the service's detail", () => json({ detail: "图片不能超过 2MB" }, 413), "err:图片不能超过 2MB"],
    ["an HTML error page", () => new Response("<h1>502</h1>", { status: 502 }), "err:上传失败 HTTP 502"],
    ["a 2xx without an address", () => json({}), "err:上传失败"],
    ["no connection", () => Promise.reject(new TypeError("Failed to fetch")), "err:Failed to fetch"],
  ])("reports %s and keeps the icon", async (_, reply, text) => {
    stubFetch({ "POST /api/platform/upload": reply });
    render(<Host initial={{ icon: { type: "icon", value: "zap", color: "#197BEB" } }} />);
    openTab("上传图片");
    await pick(png());
    expect(notice()).toBe(text);
    expect(state().icon).toEqual({ type: "icon", value: "zap", color: "#197BEB" });
  });
});
