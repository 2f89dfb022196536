#pragma once

#include <webkit2/webkit2.h>

namespace orvane::app {

// The interface's "新标签页打开" and "在 CodePen 中打开" reach the user's web browser through a
// file the program writes for it in its cache folder: the generated code never runs at the
// local origin. Only the interface's own top frame, while the user acts, gets a file written;
// old files are removed now and as they age. `world` is the shell's own script world.
void install_browser_handover(WebKitWebView* view, const char* world);

}  // namespace orvane::app
