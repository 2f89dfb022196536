import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useLocation } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { stubFetch } from "@/test/fetchStub";
import { freshProtectedStorage } from "@/shared/account/__tests__/platformFixture";
import HelpPage from "../HelpPage";
import { FAQ_ENTRIES, PRIVACY_POLICY, USER_AGREEMENT } from "../helpContent";
import { routerFuture } from "@/shared/lib/routerFuture";

function Where() {
  const location = useLocation();
  return <output data-testid="location">{location.pathname + location.search}</output>;
}

function renderHelp(entry: string) {
  return render(
    <MemoryRouter initialEntries={[entry]} future={routerFuture}>
      <Routes>
        <Route path="/help" element={<HelpPage />} />
      </Routes>
      <Where />
    </MemoryRouter>,
  );
}

const selectedTab = () => screen.getByRole("tab", { selected: true }).textContent;
const question = (index: number) => screen.getByRole("button", { name: FAQ_ENTRIES[index].q });
const openAnswers = () => FAQ_ENTRIES.filter((e) => screen.queryByText(e.a) !== null).map((e) => e.q);

beforeEach(async () => {
  await freshProtectedStorage();
  stubFetch({});
});
afterEach(() => vi.unstubAllGlobals());

describe("HelpPage", () => {
  it.each([
    ["/help", "帮助中心"],
    ["/help?tab=faq", "帮助中心"],
    ["/help?tab=terms", "用户协议"],
    ["/help?tab=privacy", "隐私政策"],
    ["/help?tab=contact", "投诉与联系"],
    ["/help?tab=Terms", "帮助中心"],
    ["/help?tab=PRIVACY", "帮助中心"],
    ["/help?tab=terms%20", "帮助中心"],
    ["/help?tab=", "帮助中心"],
    ["/help?tab=nonsense", "帮助中心"],
  ])("%s opens on %s", (entry, label) => {
    renderHelp(entry);
    expect(selectedTab()).toBe(label);
    expect(screen.getByRole("tab", { name: label })).toBeInTheDocument();
  });

  it("keeps one FAQ answer open at most, and remembers it across tabs without touching the address", async () => {
    const user = userEvent.setup();
    renderHelp("/help?tab=faq");
    expect(screen.getByRole("heading", { name: "常见问题" })).toBeInTheDocument();
    expect(openAnswers()).toEqual([FAQ_ENTRIES[0].q]);
    expect(question(0)).toHaveAttribute("aria-expanded", "true");

    fireEvent.click(question(0));
    expect(openAnswers()).toEqual([]);
    fireEvent.click(question(3));
    expect(openAnswers()).toEqual([FAQ_ENTRIES[3].q]);
    fireEvent.click(question(5));
    expect(openAnswers()).toEqual([FAQ_ENTRIES[5].q]);

    await user.click(screen.getByRole("tab", { name: "隐私政策" }));
    expect(screen.getByRole("heading", { name: "隐私政策", level: 2 })).toBeInTheDocument();
    await user.click(screen.getByRole("tab", { name: "帮助中心" }));
    expect(openAnswers()).toEqual([FAQ_ENTRIES[5].q]);
    expect(screen.getByTestId("location")).toHaveTextContent(/^\/help\?tab=faq$/);
  });

  it.each([
    ["terms", USER_AGREEMENT, "Orvane AI 管理 用户协议", 9],
    ["privacy", PRIVACY_POLICY, "隐私政策", 7],
  ])("shows the %s text with its date line and numbered sections", (tab, text, title, sections) => {
    renderHelp(`/help?tab=${tab}`);
    const panel = screen.getByRole("tabpanel");
    expect(within(panel).getByRole("heading", { level: 2 })).toHaveTextContent(title);
    expect(within(panel).getByText("更新日期：2026-08-29 · 生效日期：2026-08-29")).toBeInTheDocument();
    const headings = within(panel)
      .getAllByRole("heading", { level: 3 })
      .map((h) => h.textContent);
    expect(headings).toHaveLength(sections);
    headings.forEach((heading, index) => expect(heading).toMatch(new RegExp(`^${index + 1}\\. `)));
    // Every sub-clause starts with its section's number, in order.
    text.sections.forEach((section, index) => {
      const clauses = section.paragraphs.filter((p) => /^\d+\.\d+ /.test(p));
      clauses.forEach((clause, n) => expect(clause.startsWith(`${index + 1}.${n + 1} `)).toBe(true));
    });
  });

  it("names the sections exactly", () => {
    expect(USER_AGREEMENT.sections.map((s) => s.heading)).toEqual([
      "1. 服务说明",
      "2. 账号注册与安全",
      "3. 点数与会员",
      "4. 支付与退款",
      "5. 知识产权",
      "6. 用户行为规范",
      "7. 免责声明",
      "8. 协议变更与终止",
      "9. 法律适用与争议解决",
    ]);
    expect(PRIVACY_POLICY.sections.map((s) => s.heading)).toEqual([
      "1. 我们收集的信息",
      "2. 信息的使用目的",
      "3. 信息的共享与委托处理",
      "4. 信息的存储与保护",
      "5. 您的权利",
      "6. 未成年人保护",
      "7. 政策更新与联系我们",
    ]);
  });

  it("lists the contact channels with an invented address and the footer line", () => {
    renderHelp("/help?tab=contact");
    const panel = screen.getByRole("tabpanel");
    expect(
      within(panel)
        .getAllByRole("heading", { level: 3 })
        .map((h) => h.textContent),
    ).toEqual(["客服邮箱", "消费者投诉渠道", "运营主体"]);
    expect(
      within(panel).getByText(/\.example（工作日 9:00-18:00，一般 24 小时内回复）$/),
    ).toBeInTheDocument();
    expect(within(panel).getByText(/12315/)).toBeInTheDocument();
    expect(within(panel).getByText(/^维墨科技有限公司（.+）$/)).toBeInTheDocument();
    expect(screen.getByText(/^© .+ · .+ICP备/)).toBeInTheDocument();
    expect(screen.getByRole("banner")).toHaveTextContent("Orvane AI");
  });
});
