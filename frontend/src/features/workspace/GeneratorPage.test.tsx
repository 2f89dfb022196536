import "fake-indexeddb/auto";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initProtectedStorage } from "@/shared/storage/protectedStorage";
import GeneratorPage from "./GeneratorPage";
import { MockWebSocket } from "./testing/MockWebSocket";
import { resetWorkspaceForTests } from "./testing/resetWorkspace";

vi.mock("react-hot-toast", () => import("@/test/toastMock"));

beforeAll(() => initProtectedStorage());

beforeEach(() => {
  resetWorkspaceForTests();
  vi.spyOn(console, "log").mockImplementation(() => {});
});

describe("the generator page", () => {
  it("streams a text create into its options, and a generation started before leaving can be cancelled after coming back", async () => {
    const user = userEvent.setup();
    const first = render(<GeneratorPage />);
    await user.click(screen.getByRole("tab", { name: "文字描述" }));
    await user.type(screen.getByLabelText("界面描述"), "A landing page for a bakery");
    await user.click(screen.getByRole("button", { name: "生成" }));

    const ws = MockWebSocket.latest();
    ws.open();
    expect(ws.request()).toMatchObject({
      generationType: "create",
      inputMode: "text",
      prompt: { text: "A landing page for a bakery" },
    });
    ws.receive({ type: "chunk", value: "<h1>Bakery</h1>", variantIndex: 1 });
    expect(await screen.findByText("<h1>Bakery</h1>")).toBeInTheDocument();
    expect(screen.getByTestId("app-state")).toHaveTextContent("CODING");

    first.unmount();
    render(<GeneratorPage />);
    await user.click(screen.getByRole("button", { name: "取消全部生成" }));
    expect(ws.clientCloseCode).toBe(4333);
    ws.end(4333);
    expect(await screen.findByTestId("app-state")).toHaveTextContent("INITIAL");
  });
});
