import "fake-indexeddb/auto";
import { render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { beforeAll, describe, expect, it } from "vitest";
import { initProtectedStorage } from "@/shared/storage/protectedStorage";
import { AppRoutes, routerFuture } from "./router";

function renderAt(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]} future={routerFuture}>
      <AppRoutes />
    </MemoryRouter>,
  );
}

describe("route table", () => {
  beforeAll(() => initProtectedStorage());

  it.each([
    ["/", "Orvane AI 管理"],
    // A first start: the generator opens under its terms dialog.
    ["/tools/pictoloom", "欢迎使用Orvane AI 管理"],
    ["/settings", "设置"],
    ["/profile", "尚未登录"],
    ["/help", "帮助中心"],
    ["/evals", "Evals Dashboard"],
    ["/evals/compare", "Compare"],
  ])("%s shows its page", async (path, heading) => {
    renderAt(path);
    // Pages load lazily; a loaded machine can take more than the default second.
    expect(await screen.findByRole("heading", { name: heading }, { timeout: 10_000 })).toBeInTheDocument();
  });

  it("shows nothing for a path that matches no route", async () => {
    const { container } = renderAt("/tools/unknown");
    await new Promise((r) => setTimeout(r, 0));
    expect(container).toBeEmptyDOMElement();
  });
});
