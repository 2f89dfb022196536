/*
 * Launches addresses through GIO without blocking. Each launch carries a heap Failure that the
 * completion callback adopts, so the Failure is freed once whether the launch succeeds or fails. A
 * failure logs its reason and then runs the caller's callback. Any exception the callback throws
 * is caught there.
 */
#include "app/DesktopLauncher.h"

#include <gio/gio.h>

#include <cstdio>
#include <memory>
#include <utility>

namespace orvane::app {

namespace {

using Failure = std::function<void()>;

// The address itself stays out of the log: a payment page carries its order.
void report_failure(const char* reason, const Failure& on_failure) {
    std::fprintf(stderr, "cannot hand the address to the desktop: %s\n", reason);
    if (!on_failure)
        return;
    try {
        on_failure();
    } catch (...) {
        std::fprintf(stderr, "cannot tell that the address was not opened\n");
    }
}

// The template parameter picks the finish call that matches how the launch was started, so one
// callback serves both kinds of launch.
template <gboolean (*finish)(GObject*, GAsyncResult*, GError**)>
void on_launched(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes ownership of the Failure allocated at launch.
    std::unique_ptr<Failure> on_failure(static_cast<Failure*>(data));
    g_autoptr(GError) error = nullptr;
    if (finish(source, result, &error))
        return;
    // A failure without a GError still gets a reason.
    report_failure(error ? error->message : "unknown error", *on_failure);
}

gboolean finish_default(GObject*, GAsyncResult* result, GError** error) {
    return g_app_info_launch_default_for_uri_finish(result, error);
}

gboolean finish_app(GObject* app, GAsyncResult* result, GError** error) {
    return g_app_info_launch_uris_finish(G_APP_INFO(app), result, error);
}

}  // namespace

void open_with_desktop(const std::string& uri, std::function<void()> on_failure) {
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, on_launched<finish_default>,
                                            new Failure(std::move(on_failure)));
}

void open_in_web_browser(const std::string& uri, std::function<void()> on_failure) {
    // Asking for the https handler picks the browser rather than the handler for a file's own
    // type.
    g_autoptr(GAppInfo) browser = g_app_info_get_default_for_uri_scheme("https");
    if (!browser) {
        // Told on the main loop later, as a launch that fails is.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                report_failure("no web browser handles https addresses", *static_cast<Failure*>(data));
                return G_SOURCE_REMOVE;
            },
            new Failure(std::move(on_failure)), [](gpointer data) { delete static_cast<Failure*>(data); });
        return;
    }
    // A one-node list on the stack for the single address; the cast is needed only because GList
    // data is not const.
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    g_app_info_launch_uris_async(browser, &uris, nullptr, nullptr, on_launched<finish_app>,
                                 new Failure(std::move(on_failure)));
}

}  // namespace orvane::app
