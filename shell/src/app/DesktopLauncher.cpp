#include "app/DesktopLauncher.h"

#include <gio/gio.h>

#include <cstdio>
#include <memory>
#include <utility>

namespace orvane::app {

void open_with_desktop(const std::string& uri, std::function<void()> on_failure) {
    auto* pending = new std::function<void()>(std::move(on_failure));
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void()>> failed(static_cast<std::function<void()>*>(data));
            g_autoptr(GError) error = nullptr;
            if (g_app_info_launch_default_for_uri_finish(result, &error))
                return;
            // The address itself stays out of the log: a payment page carries its order.
            std::fprintf(stderr, "cannot hand the address to the desktop: %s\n",
                         error ? error->message : "unknown error");
            if (*failed) {
                try {
                    (*failed)();
                } catch (...) {
                    std::fprintf(stderr, "cannot tell that the address was not opened\n");
                }
            }
        },
        pending);
}

}  // namespace orvane::app
