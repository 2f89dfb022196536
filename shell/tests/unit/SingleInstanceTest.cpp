/*
 * Checks the text request a later start sends to the running one, and the helpers that vet its
 * startup id. present_request builds the line, and parse_present_request sorts the bytes received
 * so far into Incomplete, Complete or Malformed, so a reader can keep reading until the whole line
 * is in and drop anything else. usable_startup_id and startup_time are each checked input by
 * input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/SingleInstance.h"

namespace orvane {
namespace {

using State = PresentRequest::State;

// The empty id and a 255-character id must both come back unchanged; a 256-character id is refused
// below, so 255 is the longest id a request can carry.
TEST(SingleInstance, a_request_carries_the_startup_id_there_and_back) {
    for (const std::string& id :
         std::vector<std::string>{"", "host-1234-seat0-orvane_TIME5678", std::string(255, 'x')}) {
        const PresentRequest parsed = parse_present_request(present_request(id));
        EXPECT_EQ(parsed.state, State::Complete) << id;
        EXPECT_EQ(parsed.startup_id, id);
    }
}

struct RequestCase {
    std::string name;
    std::string received;
    State state;
};

class PresentRequestParse : public ::testing::TestWithParam<RequestCase> {};

TEST_P(PresentRequestParse, waits_for_the_whole_line_and_refuses_anything_else) {
    EXPECT_EQ(parse_present_request(GetParam().received).state, GetParam().state);
}

// Incomplete means a valid start with no newline yet. Once kMaxPresentRequest bytes arrive without
// one, the parse gives up. A whole line must be the exact word, an id with no space, tab or other
// control character, and one LF with nothing after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresentRequestParse,
    ::testing::Values(
        RequestCase{"nothing_yet", "", State::Incomplete},
        RequestCase{"half_a_line", "pres", State::Incomplete},
        RequestCase{"an_id_still_coming", "present abc", State::Incomplete},
        RequestCase{"too_long_without_an_end", std::string(kMaxPresentRequest, 'x'), State::Malformed},
        RequestCase{"an_id_too_long", "present " + std::string(256, 'x') + "\n", State::Malformed},
        RequestCase{"another_word", "quit\n", State::Malformed},
        RequestCase{"a_longer_word", "presently\n", State::Malformed},
        RequestCase{"two_spaces", "present  x\n", State::Malformed},
        RequestCase{"a_space_in_the_id", "present a b\n", State::Malformed},
        RequestCase{"a_control_character", "present a\tb\n", State::Malformed},
        RequestCase{"more_after_the_line", "present\npresent\n", State::Malformed},
        RequestCase{"a_carriage_return", "present\r\n", State::Malformed}),
    [](const auto& info) { return info.param.name; });

// A null pointer, an empty string, whitespace, a newline, bytes above ASCII or more than 255
// characters all give the empty string.
TEST(SingleInstance, only_a_plain_startup_id_is_passed_on) {
    EXPECT_EQ(usable_startup_id("launcher-42_TIME100"), "launcher-42_TIME100");
    EXPECT_EQ(usable_startup_id(nullptr), "");
    EXPECT_EQ(usable_startup_id(""), "");
    EXPECT_EQ(usable_startup_id("with space"), "");
    EXPECT_EQ(usable_startup_id("new\nline"), "");
    EXPECT_EQ(usable_startup_id("\xe5\x90\xaf"), "");
    EXPECT_EQ(usable_startup_id(std::string(256, 'x').c_str()), "");
}

// Only the digits after the last _TIME count, as a_TIME1_TIME77 shows. They must be plain decimal,
// non-zero and fit in 32 bits, so 4294967295 is read, while 4294967296, a sign or a trailing
// letter gives nullopt.
TEST(SingleInstance, the_launch_time_is_read_from_the_end_of_the_startup_id) {
    EXPECT_EQ(startup_time("host-1-seat0_TIME123456"), std::optional<std::uint32_t>(123456));
    EXPECT_EQ(startup_time("_TIME4294967295"), std::optional<std::uint32_t>(4294967295U));
    EXPECT_EQ(startup_time("a_TIME1_TIME77"), std::optional<std::uint32_t>(77));
    for (const char* none : {"", "no-time", "x_TIME", "x_TIME12a", "x_TIME-5", "x_TIME+5", "x_TIME0",
                             "x_TIME4294967296", "x_TIME12345678901"})
        EXPECT_EQ(startup_time(none), std::nullopt) << none;
}

}  // namespace
}  // namespace orvane
