/*
 * Builds and checks the one-line request that a later start sends to the running program, and
 * reads a launcher's startup id. present_request writes "present", an optional space and id, and a
 * newline. parse_present_request accepts exactly that form from the bytes received so far, using
 * the same id check. startup_time reads the number after an id's last "_TIME".
 */
#include "lib/SingleInstance.h"

#include <charconv>

namespace orvane {

namespace {

constexpr std::string_view kPresent = "present";
constexpr std::size_t kLongestStartupId = 255;

bool is_id_char(char c) {
    // Only 0x21 through 0x7E pass; bytes from 0x80 fail one bound or the other, whether char is
    // signed or not.
    return c > ' ' && c < 0x7F;
}

bool is_startup_id(std::string_view text) {
    if (text.empty() || text.size() > kLongestStartupId)
        return false;
    for (char c : text)
        if (!is_id_char(c))
            return false;
    return true;
}

}  // namespace

std::string usable_startup_id(const char* given) {
    if (!given || !is_startup_id(given))
        return {};
    return given;
}

std::string present_request(std::string_view startup_id) {
    std::string request(kPresent);
    if (!startup_id.empty()) {
        request += ' ';
        request += startup_id;
    }
    request += '\n';
    return request;
}

PresentRequest parse_present_request(std::string_view received) {
    using State = PresentRequest::State;
    const auto end = received.find('\n');
    if (end == std::string_view::npos)
        return {received.size() < kMaxPresentRequest ? State::Incomplete : State::Malformed, {}};
    // The newline must be the last byte received; anything after it is refused.
    if (end + 1 != received.size() || end + 1 > kMaxPresentRequest)
        return {State::Malformed, {}};
    std::string_view line = received.substr(0, end);
    if (!line.starts_with(kPresent))
        return {State::Malformed, {}};
    line.remove_prefix(kPresent.size());
    if (line.empty())
        return {State::Complete, {}};
    // "presentX" is refused, and so is "present " with nothing after it, since is_startup_id
    // rejects an empty id.
    if (line.front() != ' ' || !is_startup_id(line.substr(1)))
        return {State::Malformed, {}};
    return {State::Complete, std::string(line.substr(1))};
}

std::optional<std::uint32_t> startup_time(std::string_view startup_id) {
    constexpr std::string_view kTime = "_TIME";
    // rfind takes the last "_TIME", so "a_TIMEb_TIME42" gives 42.
    const auto at = startup_id.rfind(kTime);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view digits = startup_id.substr(at + kTime.size());
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    std::uint32_t time = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
    // from_chars refuses values above 4294967295 as out of range; trailing non-digits and a time
    // of zero are refused too.
    if (error != std::errc() || end != digits.data() + digits.size() || time == 0)
        return std::nullopt;
    return time;
}

}  // namespace orvane
