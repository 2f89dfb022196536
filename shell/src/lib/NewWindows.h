#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Whether the page's document is the interface itself: the local origin's top frame.
enum class Requester { LocalTopFrame, Other };
// Whether the request came with the user's own click or key press.
enum class Activation { User, None };

// Only the interface's own top frame, while the user acts, makes anything leave the program.
inline bool is_users_own_request(Requester requester, Activation activation) {
    return requester == Requester::LocalTopFrame && activation == Activation::User;
}

// What the user's browser is handed for a page's request for a new window; nothing when the
// request is refused. Only an http or https address that the interface's own top frame asks for
// while the user is acting leaves the program, and only in the ASCII form a URL parser gives it
// (host in punycode, the rest percent-encoded, escapes of letters, digits and "-._~" written
// plainly): an address that differs from that form in more than how such escapes are written is
// refused, so no invisible or reordering character reaches the browser.
// Generated code, miniatures, remote pages, blob, data and every other address stay refused.
std::optional<std::string> address_for_browser(std::string_view address, Requester requester,
                                               Activation activation);

}  // namespace orvane
