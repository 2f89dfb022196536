#pragma once

#include <webkit2/webkit2.h>

namespace orvane::app {

// Web addresses that the interface asks to open in a new window go to the user's browser;
// every other new window stays refused by the view's policy. `world` is the shell's own script
// world, whose scripts the page cannot reach.
void install_outside_links(WebKitWebView* view, const char* world);

}  // namespace orvane::app
