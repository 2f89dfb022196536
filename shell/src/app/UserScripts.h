#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace orvane::app {

// Which documents a script is given to, by their address.
struct UrlLists {
    const char* const* allow = nullptr;  // only these (all when null)
    const char* const* block = nullptr;  // none of these
};

// A script run at the start of each document of `frames`, in `world` (the page's own when null).
void add_script(WebKitUserContentManager* manager, std::string_view source,
                WebKitUserContentInjectedFrames frames, const char* world, UrlLists urls = {});

}  // namespace orvane::app
