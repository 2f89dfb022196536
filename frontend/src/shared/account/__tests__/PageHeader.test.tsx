import { fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PageHeader } from "../PageHeader";
import { freshProtectedStorage, loggedInAs } from "./platformFixture";
import { stubFetch } from "@/test/fetchStub";
import { routerFuture } from "@/shared/lib/routerFuture";

beforeEach(freshProtectedStorage);
afterEach(() => vi.unstubAllGlobals());

function renderHeader() {
  stubFetch({
    "GET /api/user/status": { balance: 3, is_vip: false, free_quota_total: 0, free_used_total: 0 },
  });
  return render(
    <MemoryRouter initialEntries={["/help"]} future={routerFuture}>
      <Routes>
        <Route path="*" element={<PageHeader />} />
      </Routes>
      <Routes>
        <Route path="/" element={<p>home page</p>} />
        <Route path="/profile" element={<p>profile page</p>} />
        <Route path="*" element={null} />
      </Routes>
    </MemoryRouter>,
  );
}

describe("PageHeader", () => {
  it("leads home from the logo", () => {
    renderHeader();
    expect(screen.getByRole("img", { name: "Orvane AI" })).toHaveAttribute("src", "/favicon/main.png");
    fireEvent.click(screen.getByTitle("返回 Orvane AI 平台"));
    expect(screen.getByText("home page")).toBeInTheDocument();
  });

  it("shows the account button with the phone's last four characters while logged in", async () => {
    await loggedInAs("13812345678");
    renderHeader();
    const account = screen.getByTitle("个人中心");
    expect(account).toHaveTextContent(/^5678$/);
    fireEvent.click(account);
    expect(screen.getByText("profile page")).toBeInTheDocument();
  });

  it("shows no account button while logged out and follows a logout in its strip", async () => {
    await loggedInAs("13812345678");
    renderHeader();
    await screen.findByText("3 点");
    fireEvent.click(screen.getByRole("button", { name: "退出" }));
    expect(screen.queryByTitle("个人中心")).toBeNull();
  });
});
