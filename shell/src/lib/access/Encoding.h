#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::access {

// "%XX" escapes decoded; nullopt for a malformed escape. "+" stays "+" (a path, not a form).
// The value of a hexadecimal digit, or -1.
int hex_value(char c);

// ASCII letters compared without case.
bool equals_ignoring_case(std::string_view a, std::string_view b);

std::optional<std::string> percent_decode(std::string_view text);

// Every byte outside the URI's unreserved set as "%XX" (upper-case hex).
std::string percent_encode(std::string_view text);

std::string base64_encode(std::string_view bytes);
// Standard alphabet, padding optional; nullopt for anything else.
std::optional<std::string> base64_decode(std::string_view text);

bool is_valid_utf8(std::string_view text);

}  // namespace orvane::access
