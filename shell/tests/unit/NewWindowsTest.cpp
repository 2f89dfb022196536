#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/MediaPermission.h"
#include "lib/NewWindows.h"

namespace orvane {
namespace {

struct AddressCase {
    std::string address;
    std::optional<std::string> handed;  // what the browser is given; nothing: refused
    friend void PrintTo(const AddressCase& c, std::ostream* os) {
        *os << ::testing::PrintToString(c.address);
    }
};

class NewWindowAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(NewWindowAddress, from_the_interface_with_a_click_only_web_addresses_in_ascii_form_go_to_the_browser) {
    EXPECT_EQ(address_for_browser(GetParam().address, Requester::LocalTopFrame, Activation::User),
              GetParam().handed);
}

AddressCase opens(std::string address) {
    return {address, address};
}
AddressCase refused(std::string address) {
    return {std::move(address), std::nullopt};
}

INSTANTIATE_TEST_SUITE_P(
    Ordinary, NewWindowAddress,
    ::testing::Values(opens("https://pay.example.com/gateway?order=1&sign=a%2Fb"),
                      opens("http://help.example.com"), opens("https://help.example.com/faq#part"),
                      opens("https://example.com:8443/"), opens("https://xn--mnchen-3ya.de/"),
                      opens("https://example.com/%E2%80%8B"), opens("https://[::1]:8080/x"),
                      opens("https://example.com/a?q={x}|y"),
                      // The same address as the parser writes it: escapes in capitals.
                      AddressCase{"https://example.com/%e4%bd%a0?x=%2f",
                                  "https://example.com/%E4%BD%A0?x=%2F"}));

// Escapes of letters, digits and "-._~" are the same address written plainly (a URL encoder
// writes "~" as "%7E"); escapes of anything else mean more and stay as they are.
INSTANTIATE_TEST_SUITE_P(
    UnreservedEscapes, NewWindowAddress,
    ::testing::Values(AddressCase{"https://example.com/%7e", "https://example.com/~"},
                      AddressCase{"https://pay.example.com/gateway?order=7&sign=ab%7Ecd%2B%3D",
                                  "https://pay.example.com/gateway?order=7&sign=ab~cd%2B%3D"},
                      AddressCase{"https://pay.example.com/?return=https%3A%2F%2Fshop.example.com%2F%7Eu",
                                  "https://pay.example.com/?return=https%3A%2F%2Fshop.example.com%2F~u"},
                      AddressCase{"https://example.com/%2D%2e%5F%41%7a%30?q=%2E%2E#%7E%2d",
                                  "https://example.com/-._Az0?q=..#~-"},
                      AddressCase{"https://example.com/%7e%2f%7E%3f%23", "https://example.com/~%2F~%3F%23"},
                      AddressCase{"https://example.com/%e2%80%8b%7e", "https://example.com/%E2%80%8B~"},
                      // Escapes of "%" and NUL are never decoded: "%257E" is not "%7E", and no NUL
                      // reaches the browser.
                      opens("https://example.com/%257E?a=%2525#%25"),
                      opens("https://example.com/a%2F%3F%23%25%00b?c%00#d%00")));

// Characters a person cannot see or that turn text around, raw in the address: the parser's form
// has them in punycode or percent-encoded, so the address is not in it.
const std::string kZeroWidthSpace = "\u200b";
const std::string kRightToLeftOverride = "\u202e";
const std::string kNextLine = "\xc2\x85";  // U+0085
const std::string kNoBreakSpace = "\u00a0";

INSTANTIATE_TEST_SUITE_P(
    NotAscii, NewWindowAddress,
    ::testing::Values(refused("https://exa" + kZeroWidthSpace + "mple.com/"),
                      refused("https://example.com/" + kZeroWidthSpace),
                      refused("https://example.com/" + kRightToLeftOverride + "gnp.exe"),
                      refused("https://pay.example.com" + kRightToLeftOverride + ".evil/"),
                      refused("https://example.com/a" + kNextLine + "b"),
                      refused("https://example.com/?q=" + kNextLine),
                      refused("https://example.com/a" + kNoBreakSpace + "b"),
                      refused("https://example.com" + kNoBreakSpace + "/"),
                      refused("https://example.com/#" + kNoBreakSpace), refused("https://m\u00fcnchen.de/"),
                      refused("https://example.com/\xff")));

INSTANTIATE_TEST_SUITE_P(
    NotTheNormalForm, NewWindowAddress,
    ::testing::Values(refused("HTTPS://example.com/"), refused("https://exa%41mple.com/"),
                      refused("https://example.com/a/../b"), refused("https://example.com/a%zz"),
                      refused("https://example.com:/"), refused("https://[fe80::1%25eth0]/"),
                      refused("https://exa%E2%80%8Bmple.com/"), refused("https://example.com:%34%34%33/"),
                      // Decoded, these are dot segments that change the path.
                      refused("https://example.com/a/%2e%2E/b"), refused("https://example.com/a/%2E/b"),
                      refused("https://example.com/%7"), refused("https://example.com/%7E%7"),
                      refused("https://example.com/%7E" + kZeroWidthSpace)));

INSTANTIATE_TEST_SUITE_P(
    NoWebAddress, NewWindowAddress,
    ::testing::Values(refused("blob:orvane://localhost/3f0c"), refused("data:text/html,<script>1</script>"),
                      refused("orvane://localhost/help"), refused("file:///etc/passwd"),
                      refused("javascript:alert(1)"), refused("mailto:someone@example.com"),
                      refused("ftp://example.com/file"), refused("https:example.com"), refused("https://"),
                      refused("https:///path"), refused("https://:443/"),
                      refused("https://user:secret@example.com/"), refused("https://@example.com/"),
                      refused("https://example.com/a b"), refused("https://example.com/\n--flag"),
                      refused("https:\\\\example.com"),
                      refused("https://example.com/" + std::string(9000, 'a')), refused("")));

// What a browser's URL parser writes for a web address (web-platform-tests' URL cases), and what
// the check is meant to make of it.
enum class Verdict { Opens, UserInfo, BrokenEscape, Backslash };

struct ParsedWebAddress {
    std::string href;
    Verdict verdict;
};

bool has_broken_escape(const std::string& href) {
    for (std::size_t i = 0; i < href.size(); ++i) {
        if (href[i] == '%' &&
            (i + 2 >= href.size() || !g_ascii_isxdigit(href[i + 1]) || !g_ascii_isxdigit(href[i + 2])))
            return true;
    }
    return false;
}

std::vector<ParsedWebAddress> parsed_web_addresses() {
    std::ifstream in(std::string(ORVANE_FIXTURE_DIR) + "/url/urltestdata.json");
    const auto cases = nlohmann::json::parse(in);
    std::vector<ParsedWebAddress> out;
    std::set<std::string> seen;
    for (const auto& c : cases) {
        if (!c.is_object() || c.value("failure", false))
            continue;
        const std::string protocol = c.value("protocol", "");
        if (protocol != "http:" && protocol != "https:")
            continue;
        const std::string href = c.at("href");
        if (!seen.insert(href).second)
            continue;
        Verdict verdict = Verdict::Opens;
        if (!c.value("username", "").empty() || !c.value("password", "").empty())
            verdict = Verdict::UserInfo;
        else if (href.find('\\') != std::string::npos)
            verdict = Verdict::Backslash;
        else if (has_broken_escape(href))
            verdict = Verdict::BrokenEscape;
        out.push_back({href, verdict});
    }
    return out;
}

// The address with escapes of unreserved characters written plainly and the others in capitals.
std::string plainly_written(const std::string& href) {
    std::string out;
    for (std::size_t i = 0; i < href.size(); ++i) {
        if (href[i] == '%' && i + 2 < href.size() && g_ascii_isxdigit(href[i + 1]) &&
            g_ascii_isxdigit(href[i + 2])) {
            const char c =
                static_cast<char>(g_ascii_xdigit_value(href[i + 1]) * 16 + g_ascii_xdigit_value(href[i + 2]));
            if (g_ascii_isalnum(c) || std::string_view("-._~").find(c) != std::string_view::npos)
                out += c;
            else
                out += {'%', g_ascii_toupper(href[i + 1]), g_ascii_toupper(href[i + 2])};
            i += 2;
        } else {
            out += href[i];
        }
    }
    return out;
}

TEST(NewWindow, every_web_address_a_browsers_parser_writes_opens_unless_it_carries_what_is_refused) {
    const auto addresses = parsed_web_addresses();
    ASSERT_FALSE(addresses.empty()) << "no http or https case read from the URL data";
    std::map<Verdict, int> count;
    int opened = 0;
    for (const auto& [href, verdict] : addresses) {
        ++count[verdict];
        const auto handed = address_for_browser(href, Requester::LocalTopFrame, Activation::User);
        opened += handed ? 1 : 0;
        if (verdict != Verdict::Opens) {
            EXPECT_EQ(handed, std::nullopt) << href;
            continue;
        }
        EXPECT_EQ(handed, plainly_written(href)) << href;
        if (handed) {
            EXPECT_EQ(address_for_browser(*handed, Requester::LocalTopFrame, Activation::User), handed)
                << "the handed form is not stable: " << href;
        }
    }
    std::cout << addresses.size() << " distinct web addresses, " << count[Verdict::Opens]
              << " to open: " << opened << " opened; refused as meant: " << count[Verdict::UserInfo]
              << " with a user name or password, " << count[Verdict::BrokenEscape]
              << " with a broken escape, " << count[Verdict::Backslash] << " with a backslash\n";
}

TEST(NewWindow, anything_but_the_interfaces_top_frame_or_without_a_click_is_refused) {
    constexpr const char* kPage = "https://pay.example.com/gateway";
    EXPECT_EQ(address_for_browser(kPage, Requester::Other, Activation::User), std::nullopt);
    EXPECT_EQ(address_for_browser(kPage, Requester::LocalTopFrame, Activation::None), std::nullopt);
    EXPECT_EQ(address_for_browser(kPage, Requester::Other, Activation::None), std::nullopt);
}

TEST(NewWindow, only_documents_of_the_local_origin_count_as_the_interface) {
    EXPECT_TRUE(is_local_origin_document("orvane://localhost/"));
    EXPECT_TRUE(is_local_origin_document("orvane://localhost/tools/pictoloom?x=1"));
    EXPECT_FALSE(is_local_origin_document("orvane://localhost.evil/"));
    EXPECT_FALSE(is_local_origin_document("orvane://localhost:80/"));
    EXPECT_FALSE(is_local_origin_document("https://example.com/orvane://localhost/"));
    EXPECT_FALSE(is_local_origin_document(""));
}

}  // namespace
}  // namespace orvane
