#include <gtest/gtest.h>

#include <string>

#include "lib/MediaPermission.h"

namespace orvane {
namespace {

struct Case {
    MediaRequest request;
    const char* uri;
    MediaAnswer expected;
};

TEST(MediaPermission, allows_only_screen_capture_asked_by_the_local_origin) {
    constexpr auto Allow = MediaAnswer::Allow;
    constexpr auto Deny = MediaAnswer::Deny;
    const Case cases[] = {
        {MediaRequest::Display, "orvane://localhost/", Allow},
        {MediaRequest::Display, "orvane://localhost", Allow},
        {MediaRequest::Display, "orvane://localhost/tools/pictoloom?x=1#y", Allow},
        {MediaRequest::Display, "orvane://localhost?x", Allow},
        // Cameras and microphones: never, not even for the interface.
        {MediaRequest::Camera, "orvane://localhost/", Deny},
        {MediaRequest::Microphone, "orvane://localhost/", Deny},
        {MediaRequest::CameraAndMicrophone, "orvane://localhost/", Deny},
        // Other origins, look-alikes and the services' loopback pages.
        {MediaRequest::Display, "orvane://localhost.evil/", Deny},
        {MediaRequest::Display, "orvane://localhost:8080/", Deny},
        {MediaRequest::Display, "orvane://localhostx/", Deny},
        {MediaRequest::Display, "orvane://other/", Deny},
        {MediaRequest::Display, "http://127.0.0.1:7002/", Deny},
        {MediaRequest::Display, "https://example.com/orvane://localhost/", Deny},
        {MediaRequest::Display, "about:blank", Deny},
        {MediaRequest::Display, "data:text/html,orvane://localhost/", Deny},
        {MediaRequest::Display, "", Deny},
        {MediaRequest::Display, "ORVANE://LOCALHOST/", Deny},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.uri) + " request " + std::to_string(static_cast<int>(c.request)));
        EXPECT_EQ(answer_media_request(c.request, c.uri), c.expected);
    }
}

}  // namespace
}  // namespace orvane
