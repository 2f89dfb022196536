#pragma once

#include <webkit2/webkit2.h>

namespace orvane::app {

// WebKit's mock screen ("Mock screen device 1") stands in for the desktop's screen in test builds.
enum class MockCapture { Off, On };

// Screen recording for the interface: media capture on, and the webview's media permission
// requests answered by the rule of lib/MediaPermission.h. Other permission requests are left to
// the handlers connected after this one.
void configure_media_capture(WebKitWebView* view, MockCapture mock);

// WebKit's recorder needs a GStreamer element "autovideoflip" (GStreamer 1.24 has one). When the
// system's GStreamer lacks it, our own plugin folder goes on GST_PLUGIN_PATH, which the web
// processes inherit. Call first in the program, while it has a single thread: GStreamer is asked
// in a child process, so the program itself does not load it before GTK.
void provide_video_flip_element();

}  // namespace orvane::app
