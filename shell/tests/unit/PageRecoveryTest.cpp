#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/PageRecovery.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Action = PageRecovery::Action;
using Decision = PageRecovery::Decision;

constexpr const char* kStart = "orvane://localhost/";
const PageRecovery::Clock::time_point kT0 = PageRecovery::Clock::time_point{} + 1h;

// A view that committed `address` and then settled.
PageRecovery showing(const std::string& address) {
    PageRecovery recovery(kStart);
    recovery.load_started();
    recovery.address_changed(address);
    recovery.load_committed(address);
    recovery.load_finished();
    return recovery;
}

TEST(PageRecovery, a_crashed_page_loads_again_at_the_route_the_router_last_moved_to) {
    PageRecovery recovery = showing("orvane://localhost/");
    recovery.address_changed("orvane://localhost/tools/pictoloom");
    recovery.address_changed("orvane://localhost/settings?tab=keys#openai");
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0),
              (Decision{Action::Reload, "orvane://localhost/settings?tab=keys#openai"}));
}

struct WhereCase {
    std::string name;
    std::vector<std::string> events;  // "start", "uri <address>", "commit <address>", "finish"
    std::string reloads;
};

class PageRecoveryTarget : public ::testing::TestWithParam<WhereCase> {};

TEST_P(PageRecoveryTarget, is_the_last_committed_address_of_the_interface_else_the_start_page) {
    PageRecovery recovery(kStart);
    for (const std::string& event : GetParam().events) {
        if (event == "start")
            recovery.load_started();
        else if (event == "finish")
            recovery.load_finished();
        else if (event.starts_with("uri "))
            recovery.address_changed(event.substr(4));
        else if (event.starts_with("commit "))
            recovery.load_committed(event.substr(7));
    }
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0).address, GetParam().reloads);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageRecoveryTarget,
    ::testing::Values(WhereCase{"nothing_committed_yet", {"start", "uri orvane://localhost/help"}, kStart},
                      // The page was leaving for another site when it died: it comes back where it was.
                      WhereCase{"a_provisional_address_is_not_the_pages",
                                {"start", "commit orvane://localhost/profile", "finish", "start",
                                 "uri https://example.com/"},
                                "orvane://localhost/profile"},
                      WhereCase{"a_failed_provisional_load_leaves_the_committed_page",
                                {"commit orvane://localhost/profile", "finish", "start",
                                 "uri https://example.com/", "finish", "uri orvane://localhost/profile"},
                                "orvane://localhost/profile"},
                      WhereCase{"a_page_elsewhere_loads_the_start_page",
                                {"commit orvane://localhost/help", "finish", "start",
                                 "commit https://example.com/x", "finish"},
                                kStart},
                      WhereCase{
                          "an_error_page_loads_the_start_page", {"commit about:blank", "finish"}, kStart},
                      WhereCase{"a_look_alike_host_loads_the_start_page",
                                {"commit orvane://localhost.evil/x", "finish"},
                                kStart}),
    [](const auto& info) { return info.param.name; });

TEST(PageRecovery, the_third_end_within_a_minute_asks_the_user_and_their_reload_starts_the_count_again) {
    PageRecovery recovery = showing("orvane://localhost/help");
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0).action, Action::Reload);
    EXPECT_EQ(recovery.page_ended(PageEnd::ExceededMemoryLimit, kT0 + 20s).action, Action::Reload);
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0 + 59s), (Decision{Action::Ask, ""}));
    // Left alone, it stays asked: an end of the page the user reloads by F5 asks again.
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0 + 70s).action, Action::Ask);

    EXPECT_EQ(recovery.reload_by_user(), "orvane://localhost/help");
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0 + 71s).action, Action::Reload);
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0 + 72s).action, Action::Reload);
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0 + 73s).action, Action::Ask);
}

TEST(PageRecovery, what_the_view_reports_once_the_page_has_ended_is_not_where_it_was) {
    PageRecovery recovery = showing("orvane://localhost/help");
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0).address, "orvane://localhost/help");
    recovery.address_changed("");
    recovery.load_started();
    recovery.page_ended(PageEnd::Crashed, kT0 + 1s);
    recovery.address_changed("about:blank");
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0 + 2s).action, Action::Ask);
    recovery.address_changed("");
    EXPECT_EQ(recovery.reload_by_user(), "orvane://localhost/help");
}

TEST(PageRecovery, ends_a_minute_old_no_longer_count) {
    PageRecovery recovery = showing("orvane://localhost/");
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0).action, Action::Reload);
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0 + 30s).action, Action::Reload);
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0 + 60s).action, Action::Reload);
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0 + 89s).action, Action::Ask);
}

TEST(PageRecovery, an_end_the_program_asked_for_reloads_nothing_and_is_not_counted) {
    PageRecovery recovery = showing("orvane://localhost/");
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0).action, Action::Reload);
    EXPECT_EQ(recovery.page_ended(PageEnd::AskedByShell, kT0 + 1s), (Decision{Action::None, ""}));
    EXPECT_EQ(recovery.page_ended(PageEnd::Crashed, kT0 + 2s).action, Action::Reload);
}

TEST(PageRecovery, the_line_on_stderr_says_why_and_what_follows) {
    const Decision reload{Action::Reload, "orvane://localhost/settings"};
    EXPECT_EQ(page_end_line(PageEnd::Crashed, reload),
              "the page's web process crashed; loading orvane://localhost/settings again");
    EXPECT_EQ(page_end_line(PageEnd::ExceededMemoryLimit, reload),
              "the page's web process exceeded its memory limit; loading orvane://localhost/settings again");
    EXPECT_EQ(page_end_line(PageEnd::Crashed, Decision{Action::Ask, ""}),
              "the page's web process crashed; 3 times within 60 s, so it is not loaded again until asked");
}

}  // namespace
}  // namespace orvane
