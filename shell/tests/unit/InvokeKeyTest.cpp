#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "lib/InvokeKey.h"

namespace orvane {
namespace {

constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

TEST(Z85, encodes_the_reference_vector) {
    const std::array<unsigned char, 8> hello = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85_encode(hello), "HelloWorld");
    const std::array<unsigned char, 4> zeros{}, ones = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(z85_encode(zeros), "00000");
    EXPECT_EQ(z85_encode(ones), "%nSc0");
    EXPECT_EQ(z85_encode({}), "");
}

TEST(Z85, refuses_lengths_that_are_not_a_multiple_of_four) {
    const std::array<unsigned char, 5> five{};
    EXPECT_EQ(z85_encode(five), "");
}

TEST(InvokeKey, is_twenty_z85_characters_and_fresh_every_time) {
    const std::string a = make_invoke_key().value();
    const std::string b = make_invoke_key().value();
    ASSERT_EQ(a.size(), 20u);
    ASSERT_EQ(b.size(), 20u);
    for (char c : a + b)
        EXPECT_NE(kZ85Alphabet.find(c), std::string_view::npos) << c;
    EXPECT_NE(a, b);
}

TEST(InvokeKey, a_random_source_that_fails_is_an_error_not_a_weak_key) {
    const auto failing = [](std::span<unsigned char>) -> Result<void> {
        return Error::from_errno(38, "getrandom");
    };
    auto key = make_invoke_key(failing);
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().message,
              "unable to read the system random source: getrandom: Function not implemented (os error 38)");

    std::size_t asked = 0;
    const auto counting = [&](std::span<unsigned char> out) -> Result<void> {
        asked = out.size();
        std::fill(out.begin(), out.end(), 0xFF);
        return ok();
    };
    EXPECT_EQ(make_invoke_key(counting).value(), "%nSc0%nSc0%nSc0%nSc0");
    EXPECT_EQ(asked, 16u);
}

}  // namespace
}  // namespace orvane
