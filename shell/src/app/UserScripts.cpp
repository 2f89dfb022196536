/*
 * Adds a script run at document start to a content manager, in the named script world when one is
 * given and the page's own otherwise, limited by optional allow and block lists of addresses.
 */
#include "app/UserScripts.h"

#include <string>

namespace orvane::app {

void add_script(WebKitUserContentManager* manager, std::string_view source,
                WebKitUserContentInjectedFrames frames, const char* world, UrlLists urls) {
    // Copied because a string_view need not end with a NUL, which the C API requires.
    const std::string text(source);
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(text.c_str(), frames,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                                 urls.allow, urls.block)
              : webkit_user_script_new(text.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                       urls.allow, urls.block);
    webkit_user_content_manager_add_script(manager, script);
    // Drops this function's reference; the manager keeps its own.
    webkit_user_script_unref(script);
}

}  // namespace orvane::app
