#include "lib/PageRecovery.h"

#include <utility>

#include "lib/MediaPermission.h"

namespace orvane {

PageRecovery::PageRecovery(std::string start_address) : m_start_address(std::move(start_address)) {}

void PageRecovery::load_started() {
    m_provisional = true;
    m_ended = false;
}

void PageRecovery::load_committed(std::string_view address) {
    m_provisional = false;
    m_ended = false;
    m_committed = address;
}

void PageRecovery::address_changed(std::string_view address) {
    // Once committed, the address moves only with the page's own history (a router's pushState).
    if (!m_provisional && !m_ended)
        m_committed = address;
}

void PageRecovery::load_finished() {
    // A provisional load that failed ends here without a commit: the committed page stays.
    m_provisional = false;
}

std::string PageRecovery::reload_address() const {
    return is_local_origin_document(m_committed) ? m_committed : m_start_address;
}

PageRecovery::Decision PageRecovery::page_ended(PageEnd why, Clock::time_point now) {
    m_ended = true;
    if (why == PageEnd::AskedByShell)
        return {};
    // A reload that is itself under way dies with the process; the committed page is the target.
    m_provisional = false;
    while (!m_ends.empty() && now - m_ends.front() >= kEndsWindow)
        m_ends.pop_front();
    m_ends.push_back(now);
    if (static_cast<int>(m_ends.size()) >= kEndsBeforeAsking)
        return {Action::Ask, {}};
    return {Action::Reload, reload_address()};
}

std::string PageRecovery::reload_by_user() {
    m_ends.clear();
    m_provisional = false;
    return reload_address();
}

std::string page_end_line(PageEnd why, const PageRecovery::Decision& decision) {
    std::string line = "the page's web process ";
    switch (why) {
        case PageEnd::Crashed:
            line += "crashed";
            break;
        case PageEnd::ExceededMemoryLimit:
            line += "exceeded its memory limit";
            break;
        case PageEnd::AskedByShell:
            line += "was ended by the program";
            break;
    }
    switch (decision.action) {
        case PageRecovery::Action::Reload:
            line += "; loading " + decision.address + " again";
            break;
        case PageRecovery::Action::Ask:
            line += "; " + std::to_string(PageRecovery::kEndsBeforeAsking) + " times within " +
                    std::to_string(PageRecovery::kEndsWindow.count()) +
                    " s, so it is not loaded again until asked";
            break;
        case PageRecovery::Action::None:
            break;
    }
    return line;
}

}  // namespace orvane
