// Baseline for the start-up benchmark: a bare WebKitGTK window of the same size that serves the
// same embedded files over a custom scheme of the same form (orvane://localhost), so the
// interface's scripts run as they do in the shell, but with nothing else of the shell: no
// worker pool, no command bridge, no page scripts, no supervisor. Files are decoded on the main
// thread as they are asked for. Prints the same load-finished and probe lines as the bench
// build of the shell.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <vector>

#include "app/LoadReport.h"
#include "lib/AssetServing.h"
#include "lib/EmbeddedAssets.h"

namespace {

void serve(WebKitURISchemeRequest* request, gpointer) {
    static const orvane::EmbeddedAssets assets = orvane::interface_assets();
    orvane::AssetResponse r = orvane::serve_asset(assets, webkit_uri_scheme_request_get_uri(request));
    auto* body = new std::vector<unsigned char>(std::move(r.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<unsigned char>*>(p); },
        body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), r.reason.c_str());
    webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : r.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

int main() {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "bare-window: cannot open the display\n");
        return 1;
    }
    WebKitWebContext* context = webkit_web_context_get_default();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "orvane");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "orvane");
    webkit_web_context_register_uri_scheme(context, "orvane", serve, nullptr, nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    if (g_getenv("ORVANE_BENCH_CONSOLE"))
        g_object_set(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                     "enable-write-console-messages-to-stdout", TRUE, nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(orvane::app::report_load_finished), nullptr);
    orvane::app::install_startup_probe(WEBKIT_WEB_VIEW(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    for (int signum : {SIGINT, SIGTERM})
        g_unix_signal_add(
            signum,
            [](gpointer) -> gboolean {
                gtk_main_quit();
                return G_SOURCE_REMOVE;
            },
            nullptr);

    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "orvane://localhost/");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
