#include <gtest/gtest.h>

#include <string>

#include "lib/MediaPermission.h"
#include "lib/NewWindows.h"

namespace orvane {
namespace {

struct AddressCase {
    std::string address;
    NewWindowDecision decision;
};

class NewWindowAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(NewWindowAddress, from_the_interface_with_a_click_only_web_addresses_open_in_the_browser) {
    EXPECT_EQ(decide_new_window(GetParam().address, Requester::LocalTopFrame, Activation::User),
              GetParam().decision);
}

constexpr auto kOpen = NewWindowDecision::OpenInBrowser;
constexpr auto kRefuse = NewWindowDecision::Refuse;

INSTANTIATE_TEST_SUITE_P(
    Cases, NewWindowAddress,
    ::testing::Values(
        AddressCase{"https://pay.example.com/gateway?order=1&sign=a%2Fb", kOpen},
        AddressCase{"http://help.example.com", kOpen}, AddressCase{"HTTPS://Example.com/Path#part", kOpen},
        AddressCase{"https://example.com:8443/", kOpen}, AddressCase{"blob:orvane://localhost/3f0c", kRefuse},
        AddressCase{"data:text/html,<script>1</script>", kRefuse},
        AddressCase{"orvane://localhost/help", kRefuse}, AddressCase{"file:///etc/passwd", kRefuse},
        AddressCase{"javascript:alert(1)", kRefuse}, AddressCase{"mailto:someone@example.com", kRefuse},
        AddressCase{"ftp://example.com/file", kRefuse}, AddressCase{"https:example.com", kRefuse},
        AddressCase{"https://", kRefuse}, AddressCase{"https:///path", kRefuse},
        AddressCase{"https://:443/", kRefuse}, AddressCase{"https://user:secret@example.com/", kRefuse},
        AddressCase{"https://example.com/a b", kRefuse}, AddressCase{"https://example.com/\n--flag", kRefuse},
        AddressCase{"https:\\\\example.com", kRefuse},
        AddressCase{"https://example.com/" + std::string(9000, 'a'), kRefuse}, AddressCase{"", kRefuse}));

TEST(NewWindow, anything_but_the_interfaces_top_frame_or_without_a_click_is_refused) {
    constexpr const char* kPage = "https://pay.example.com/gateway";
    EXPECT_EQ(decide_new_window(kPage, Requester::Other, Activation::User), NewWindowDecision::Refuse);
    EXPECT_EQ(decide_new_window(kPage, Requester::LocalTopFrame, Activation::None),
              NewWindowDecision::Refuse);
    EXPECT_EQ(decide_new_window(kPage, Requester::Other, Activation::None), NewWindowDecision::Refuse);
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
