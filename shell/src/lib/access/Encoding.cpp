/*
 * Text helpers for the access layer: hex digits, ASCII case-insensitive comparison, percent
 * escapes, base64 and UTF-8 validation. Base64 work goes through GLib, with the input screened
 * first because GLib's decoder tolerates stray characters.
 */
#include "lib/access/Encoding.h"

#include <glib.h>

#include <cctype>
#include <cstdint>

namespace orvane::access {

namespace {

bool is_base64_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // An escape needs '%' plus two characters: for "a%4" at i=1 only 2 remain, so the text is
        // refused.
        if (text.size() - i < 3)
            return std::nullopt;
        const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // Any byte value can result, including 0 for "%00"; the output is not checked as UTF-8.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // High nibble then low nibble: a space (0x20) becomes "%20".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string base64_encode(std::string_view bytes) {
    g_autofree char* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
    // GLib's decoder skips what it does not know; only the plain alphabet with optional padding
    // is accepted here.
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    // A lone character past the last full group of four carries only 6 bits, which no byte count
    // encodes.
    if (text.size() % 4 == 1)
        return std::nullopt;
    for (char c : text)
        if (!is_base64_char(c))
            return std::nullopt;
    std::string padded(text);
    // Padding is restored so GLib sees whole groups: "QQ" becomes "QQ==", "QUI" becomes "QUI=".
    padded.append((4 - padded.size() % 4) % 4, '=');
    gsize length = 0;
    g_autofree guchar* bytes = g_base64_decode(padded.c_str(), &length);
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t cp = 0, min = 0;
        // Lead bytes C0, C1 and F5 to FF fall to the else and are refused, since they only begin
        // overlong forms or code points past U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, cp = lead & 0x1F, min = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, cp = lead & 0x0F, min = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, cp = lead & 0x07, min = 0x10000;
        else
            return false;
        // Checked before reading continuation bytes, so a sequence cut off at the end fails
        // instead of reading past the text.
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // min rejects overlong forms such as E0 80 80, which decodes to 0; the upper bound catches
        // F4 90 80 80, which decodes to 0x110000; surrogate halves are refused too.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

}  // namespace orvane::access
