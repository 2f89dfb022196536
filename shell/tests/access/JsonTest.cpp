/*
 * Checks the JSON parser and quoter and the percent and base64 codecs on exact inputs. Valid texts
 * must survive parse, dump and parse again. Malformed texts must fail with a byte-offset message.
 */
#include <gtest/gtest.h>

#include "lib/access/Builtins.h"
#include "lib/access/Encoding.h"
#include "lib/access/Json.h"

namespace orvane::access {
namespace {

// Cases include a surrogate pair, and an escaped NUL that decodes to a one-byte string.
TEST(Json, round_trips_what_it_accepts) {
    const char* texts[] = {
        "null", "true", "[1,-2.5,1e+21]", R"({"a":[{}],"b":"管\n\"x\""})", R"("\ud83d\ude00")", R"("\u0000")",
    };
    for (const char* text : texts) {
        auto parsed = parse_json(text);
        ASSERT_TRUE(parsed) << text << ": " << parsed.error().message;
        auto again = parse_json(parsed.value().dump());
        ASSERT_TRUE(again) << parsed.value().dump();
        EXPECT_EQ(again.value(), parsed.value()) << text;
    }
    EXPECT_EQ(parse_json(R"("\u0000")").value().as_string()->size(), 1u);
}

// Covers lone or reversed surrogates, overlong and surrogate UTF-8 encodings, raw newlines in
// strings, an exponent out of range, trailing text and NaN.
TEST(Json, refuses_malformed_text_with_its_offset) {
    const char* texts[] = {
        "",
        " ",
        "{",
        "[1,]",
        "{\"a\"}",
        "01",
        "1.",
        "-",
        "tru",
        "nul",
        "\"abc",
        "\"\\x\"",
        "\"\\ud800\"",
        "\"\\udc00x\"",
        "\"\xff\"",
        "\"\xc0\x80\"",
        "\"\xed\xa0\x80\"",
        "\"a\nb\"",
        "1e999",
        "[] []",
        "NaN",
    };
    for (const char* text : texts) {
        auto parsed = parse_json(text);
        EXPECT_FALSE(parsed) << text;
        if (!parsed) {
            EXPECT_TRUE(parsed.error().message.starts_with("invalid JSON at byte "))
                << parsed.error().message;
        }
    }
    EXPECT_FALSE(parse_json(std::string("\"a\0b\"", 5))) << "a raw NUL in a string";
    EXPECT_FALSE(parse_json(std::string("1\0", 2)));
    // Nesting 100 deep is refused and 60 deep accepted, so the parser's depth limit lies between
    // them.
    EXPECT_FALSE(parse_json(std::string(100, '[') + std::string(100, ']')));
    EXPECT_TRUE(parse_json(std::string(60, '[') + std::string(60, ']')));
}

// Beyond the JSON escapes, "</" becomes "<\/" and U+2028 is escaped. `render_page_script` replaces
// every placeholder with the quoted key.
TEST(Json, quotes_texts_safely_for_scripts) {
    EXPECT_EQ(json_quote("a\"b\\c\n\x01"), R"("a\"b\\c\n\u0001")");
    EXPECT_EQ(json_quote("</script>"), R"("<\/script>")");
    EXPECT_EQ(json_quote("\xe2\x80\xa8"), R"("\u2028")");
    EXPECT_EQ(render_page_script("const k = __ORVANE_INVOKE_KEY__; f(__ORVANE_INVOKE_KEY__)", "a\"b"),
              R"(const k = "a\"b"; f("a\"b"))");
}

// '+' decodes as itself, not a space. Bad or short escapes fail, as do base64 texts of the wrong
// length, with a bad character, or with padding in the middle.
TEST(Encoding, decodes_percent_escapes_and_base64) {
    EXPECT_EQ(percent_decode("plugin%3Awindow%7Ctitle"), "plugin:window|title");
    EXPECT_EQ(percent_decode("a+b%2B"), "a+b+");
    for (const char* bad : {"%", "%4", "%zz", "a%G0"})
        EXPECT_FALSE(percent_decode(bad)) << bad;
    EXPECT_EQ(percent_encode("plugin:window|title"), "plugin%3Awindow%7Ctitle");
    for (const std::string& bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                                     std::string("\0\xff\x10", 3)})
        EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);
    EXPECT_EQ(base64_decode("AQID"), std::string("\x01\x02\x03"));
    for (const char* bad : {"A", "AQ!D", "AQ=D"})
        EXPECT_FALSE(base64_decode(bad)) << bad;
}

}  // namespace
}  // namespace orvane::access
