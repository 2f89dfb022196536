#include "lib/NewWindows.h"

#include <cstddef>

namespace orvane {

namespace {

// Long enough for any payment page; a longer address is no link a person clicked.
constexpr std::size_t kLongestAddress = 8192;

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (x != b[i])
            return false;
    }
    return true;
}

bool is_web_address(std::string_view address) {
    if (address.empty() || address.size() > kLongestAddress)
        return false;
    for (char c : address) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters, spaces and backslashes: no address a browser should be handed.
        if (u <= 0x20 || u == 0x7F || c == '\\')
            return false;
    }
    const auto colon = address.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view scheme = address.substr(0, colon);
    if (!equals_ignoring_case(scheme, "http") && !equals_ignoring_case(scheme, "https"))
        return false;
    std::string_view rest = address.substr(colon + 1);
    if (!rest.starts_with("//"))
        return false;
    rest.remove_prefix(2);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // A host is needed; user names and passwords in the address are refused.
    return !authority.empty() && authority.find('@') == std::string_view::npos && authority[0] != ':';
}

}  // namespace

NewWindowDecision decide_new_window(std::string_view address, Requester requester, Activation activation) {
    if (requester != Requester::LocalTopFrame || activation != Activation::User)
        return NewWindowDecision::Refuse;
    return is_web_address(address) ? NewWindowDecision::OpenInBrowser : NewWindowDecision::Refuse;
}

}  // namespace orvane
