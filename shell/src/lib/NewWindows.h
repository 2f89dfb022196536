#pragma once

#include <string_view>

namespace orvane {

// What the shell does with a page's request for a new window.
enum class NewWindowDecision {
    Refuse,         // nothing opens
    OpenInBrowser,  // the address goes to the desktop's default handler
};

// Whether the page's document is the interface itself: the local origin's top frame.
enum class Requester { LocalTopFrame, Other };
// Whether the request came with the user's own click or key press.
enum class Activation { User, None };

// Only an http or https address that the interface's own top frame asks for while the user is
// acting leaves the program, and then for the user's browser; generated code, miniatures,
// remote pages, blob, data and every other address stay refused.
NewWindowDecision decide_new_window(std::string_view address, Requester requester, Activation activation);

}  // namespace orvane
