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

// The parser writes its percent escapes in capitals; an address written with small ones is the
// same address.
std::string with_capital_escapes(std::string_view address) {
    std::string out(address);
    for (std::size_t i = 0; i + 2 < out.size(); ++i) {
        if (out[i] != '%')
            continue;
        out[i + 1] = g_ascii_toupper(out[i + 1]);
        out[i + 2] = g_ascii_toupper(out[i + 2]);
        i += 2;
    }
    return out;
}

// The address's ASCII normal form when the address is already in it; nothing otherwise.
std::optional<std::string> normal_web_address(std::string_view address) {
    if (address.empty() || address.size() > kLongestAddress || !is_plain_ascii(address))
        return std::nullopt;
    const std::string given = with_capital_escapes(address);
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
    if (!normal || given != normal)
        return std::nullopt;
    return std::string(normal);
}

}  // namespace

std::optional<std::string> address_for_browser(std::string_view address, Requester requester,
                                               Activation activation) {
    if (requester != Requester::LocalTopFrame || activation != Activation::User)
        return std::nullopt;
    return normal_web_address(address);
}

}  // namespace orvane
