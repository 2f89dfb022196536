import "fake-indexeddb/auto";
import { render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { sendJson } from "@/shared/api/http";
import { captureConsole } from "@/test/console";
import { scaled, WAIT } from "@/test/timeScale";
import { initProtectedStorage } from "@/shared/storage/protectedStorage";
// As the entry pages do: the owners of secrets register before the storage starts.
import "./protectedValues";
import { AppRoutes, routerFuture } from "./router";

// Both services' clients send through this one function: here neither service answers, whatever
// listens on the machine's ports.
vi.mock("@/shared/api/http", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/shared/api/http")>()),
  sendJson: vi.fn(() => Promise.reject(new TypeError("Failed to fetch"))),
}));
const network = vi.fn(() => Promise.reject(new Error("a unit test reached the network")));

const GENERATOR = "/tools/pictoloom";

// No service answers here, so the generator's design-system catalogue fails to load, as it must.
async function expectCatalogueFailure(errors: ReturnType<typeof captureConsole>) {
  await vi.waitFor(() => expect(errors.messages()).toEqual(["Failed to load design systems"]), WAIT);
}

function renderAt(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]} future={routerFuture}>
      <AppRoutes />
    </MemoryRouter>,
  );
}

describe("route table", () => {
  beforeAll(() => {
    vi.stubGlobal("fetch", network);
    return initProtectedStorage();
  });
  afterAll(() => {
    expect(network).not.toHaveBeenCalled();
    vi.unstubAllGlobals();
  });

  it.each([
    ["/", "Orvane AI 管理 · 工具平台"],
    // A first start: the generator opens under its terms dialog.
    ["/tools/pictoloom", "欢迎使用Orvane AI 管理"],
    ["/settings", "设置"],
    ["/profile", "尚未登录"],
    ["/help", "常见问题"],
    ["/evals", "Evals Dashboard"],
    ["/evals/compare", "Compare"],
  ])("%s shows its page", async (path, heading) => {
    const errors = path === GENERATOR ? captureConsole("error") : null;
    renderAt(path);
    // Pages load lazily; a loaded machine can take seconds.
    expect(
      await screen.findByRole("heading", { name: heading }, { timeout: scaled(20_000) }),
    ).toBeInTheDocument();
    if (errors) await expectCatalogueFailure(errors);
  });

  it("asks the services through the request layer only", async () => {
    const errors = captureConsole("error");
    renderAt(GENERATOR);
    await screen.findByRole("heading", { name: "欢迎使用Orvane AI 管理" }, { timeout: scaled(20_000) });
    await vi.waitFor(
      () =>
        expect(vi.mocked(sendJson).mock.calls.map(([url]) => url)).toContain(
          "http://127.0.0.1:7001/api/design-systems",
        ),
      WAIT,
    );
    await expectCatalogueFailure(errors);
  });

  it("shows nothing for a path that matches no route", async () => {
    const { container } = renderAt("/tools/unknown");
    await new Promise((r) => setTimeout(r, 0));
    expect(container).toBeEmptyDOMElement();
  });
});
