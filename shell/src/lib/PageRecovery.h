#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

namespace orvane {

// Why the page's web process went away.
enum class PageEnd { Crashed, ExceededMemoryLimit, AskedByShell };

// What the window does about a page whose web process ended: it loads the interface again where
// it was, unless the page keeps ending, when the user is asked instead. Knows nothing of the
// webview: it is told what the view committed and when the process ended.
class PageRecovery {
public:
    using Clock = std::chrono::steady_clock;
    // This many ends within kEndsWindow and the window stops loading the page by itself.
    static constexpr int kEndsBeforeAsking = 3;
    static constexpr std::chrono::seconds kEndsWindow{60};

    enum class Action {
        None,    // nothing to do (the shell ended the process itself)
        Reload,  // load `address`, and say so in the notice bar
        Ask,     // leave the page, and offer the user a button that reloads
    };
    struct Decision {
        Action action = Action::None;
        std::string address;  // for Reload
        bool operator==(const Decision&) const = default;
    };

    // `start_address`: the window's own, loaded when the page was not the interface's.
    explicit PageRecovery(std::string start_address);

    // The view's navigation, in the order the view reports it. An address seen while a
    // navigation is still provisional is not the page's yet, and one the view reports once the
    // page has ended is not the page's either: neither is where to come back to.
    void load_started();
    void load_committed(std::string_view address);
    void address_changed(std::string_view address);  // the view's address property
    void load_finished();

    Decision page_ended(PageEnd why, Clock::time_point now);
    // The user's button: the page loads again and the count starts afresh.
    std::string reload_by_user();

    // The last committed address when it is the interface's own, else the start address.
    std::string reload_address() const;

private:
    std::string m_start_address;
    std::string m_committed;
    bool m_provisional = false;
    bool m_ended = false;  // until the next load starts
    std::deque<Clock::time_point> m_ends;
};

// The one line on standard error about an end: what ended it and what the window does.
std::string page_end_line(PageEnd why, const PageRecovery::Decision& decision);

// The notice bar's texts.
inline constexpr std::string_view kPageReloadedNotice = "页面意外停止，已重新加载";
inline constexpr std::string_view kPageStoppedNotice = "页面多次意外停止，已不再自动重新加载";
inline constexpr std::string_view kReloadLabel = "重新加载";

}  // namespace orvane
