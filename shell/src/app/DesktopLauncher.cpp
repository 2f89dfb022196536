#include "app/DesktopLauncher.h"

#include <gio/gio.h>

#include <cstdio>

namespace orvane::app {

void open_with_desktop(const std::string& uri) {
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer) {
            g_autoptr(GError) error = nullptr;
            // The address itself stays out of the log: a payment page carries its order.
            if (!g_app_info_launch_default_for_uri_finish(result, &error))
                std::fprintf(stderr, "cannot hand the address to the desktop: %s\n",
                             error ? error->message : "unknown error");
        },
        nullptr);
}

}  // namespace orvane::app
