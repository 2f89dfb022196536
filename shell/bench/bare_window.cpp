// Baseline for the start-up benchmark: a bare WebKitGTK window of the same size that loads the
// same index.html from memory, with none of the shell's serving, profile or supervisor.
// Prints the same "orvane-load-finished <monotonic seconds>" line as the bench build of the shell.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "app/LoadReport.h"
#include "lib/EmbeddedAssets.h"

namespace {}  // namespace

int main() {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "bare-window: cannot open the display\n");
        return 1;
    }
    auto index = orvane::interface_assets().get("/index.html");
    if (!index) {
        std::fprintf(stderr, "bare-window: no index.html in the asset table\n");
        return 1;
    }
    const std::string html(index->begin(), index->end());

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(orvane::app::report_load_finished), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    for (int signum : {SIGINT, SIGTERM})
        g_unix_signal_add(
            signum,
            [](gpointer) -> gboolean {
                gtk_main_quit();
                return G_SOURCE_REMOVE;
            },
            nullptr);

    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    g_object_unref(context);
    return 0;
}
