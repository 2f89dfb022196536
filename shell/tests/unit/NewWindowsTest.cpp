#include <gtest/gtest.h>

#include <optional>
#include <string>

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
                      refused("https://example.com/a/../b"), refused("https://example.com/%7e"),
                      refused("https://example.com/a%zz"), refused("https://example.com:/"),
                      refused("https://[fe80::1%25eth0]/"), refused("https://exa%E2%80%8Bmple.com/")));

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
