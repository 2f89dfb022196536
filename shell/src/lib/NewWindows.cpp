#include "lib/NewWindows.h"

#include <glib.h>

#include <cstddef>

namespace orvane {

namespace {

// Long enough for any payment page; a longer address is no link a person clicked.
constexpr std::size_t kLongestAddress = 8192;

// Printable ASCII without the space; backslashes are refused too, as browsers read them as
// slashes.
bool is_plain_ascii(std::string_view address) {
    for (char c : address) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '\\')
            return false;
    }
    return true;
}

// Characters that mean the same escaped or not, so the parser writes them plainly.
bool is_unreserved(char c) {
    return g_ascii_isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// The character that the escape at `at` stands for; nothing when there is no whole escape there.
std::optional<char> escaped_at(std::string_view text, std::size_t at) {
    if (at + 2 >= text.size() || text[at] != '%')
        return std::nullopt;
    const int high = g_ascii_xdigit_value(text[at + 1]);
    const int low = g_ascii_xdigit_value(text[at + 2]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return static_cast<char>(high * 16 + low);
}

// Where the path begins: the end of "scheme://authority".
std::size_t authority_end(std::string_view address) {
    const std::size_t slashes = address.find("//");
    if (slashes == std::string_view::npos)
        return address.size();
    const std::size_t end = address.find_first_of("/?#", slashes + 2);
    return end == std::string_view::npos ? address.size() : end;
}

// Whether `given` is the same address as the parser's `normal` form: the same characters, but
// for the case of escapes' hex digits and, after the authority, escapes of unreserved characters
// that the parser wrote plainly. Any other difference (a host written with escapes, a dot segment
// that the parser removed, an escape decoded into something that means more) is not the same.
bool is_written_like(std::string_view given, std::string_view normal) {
    const std::size_t path_start = authority_end(given);
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < given.size() && j < normal.size()) {
        if (const auto c = escaped_at(given, i)) {
            if (i >= path_start && is_unreserved(*c) && normal[j] == *c) {
                i += 3;
                j += 1;
                continue;
            }
            if (escaped_at(normal, j) != c)
                return false;
            i += 3;
            j += 3;
            continue;
        }
        if (given[i] != normal[j])
            return false;
        ++i;
        ++j;
    }
    return i == given.size() && j == normal.size();
}

// The address's ASCII normal form when the address is written in it; nothing otherwise.
std::optional<std::string> normal_web_address(std::string_view address) {
    if (address.empty() || address.size() > kLongestAddress || !is_plain_ascii(address))
        return std::nullopt;
    const std::string given(address);
    g_autoptr(GUri) uri = g_uri_parse(given.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri)
        return std::nullopt;
    const char* scheme = g_uri_get_scheme(uri);  // lower case once parsed
    if (g_strcmp0(scheme, "http") != 0 && g_strcmp0(scheme, "https") != 0)
        return std::nullopt;
    // A host is needed; user names and passwords in the address are refused.
    const char* host = g_uri_get_host(uri);
    if (!host || !*host || g_uri_get_userinfo(uri))
        return std::nullopt;
    g_autofree char* normal = g_uri_to_string(uri);
    if (!normal || !is_written_like(given, normal))
        return std::nullopt;
    return std::string(normal);
}

}  // namespace

std::optional<std::string> address_for_browser(std::string_view address, Requester requester,
                                               Activation activation) {
    if (!is_users_own_request(requester, activation))
        return std::nullopt;
    return normal_web_address(address);
}

}  // namespace orvane
