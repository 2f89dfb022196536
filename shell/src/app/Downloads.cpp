/*
 * Reports a download's outcome in the notice bar of its view. watch_download connects two
 * handlers. The "failed" handler only marks the download with object data, and the "finished"
 * handler reads that mark to choose between a failure notice and a saved notice naming the file's
 * folder.
 */
#include "app/Downloads.h"

#include <string>

#include "app/NoticeBar.h"
#include "lib/Notices.h"

namespace orvane::app {

namespace {

constexpr const char* kFailedKey = "orvane-download-failed";

// Where the file went, as a path; empty before a destination was chosen.
std::string destination_path(WebKitDownload* download) {
    const char* uri = webkit_download_get_destination(download);
    if (!uri)
        return {};
    g_autofree char* path = g_filename_from_uri(uri, nullptr, nullptr);
    // A destination that is not a local file URI also yields an empty path.
    return path ? path : "";
}

// Uses the destination's name first, then the server's suggested file name, and otherwise passes
// an empty name to shown_file_name.
std::string name_of(WebKitDownload* download, const std::string& path) {
    if (!path.empty())
        return shown_file_name(path);
    WebKitURIResponse* response = webkit_download_get_response(download);
    const char* suggested = response ? webkit_uri_response_get_suggested_filename(response) : nullptr;
    return shown_file_name(suggested ? suggested : "");
}

void on_failed(WebKitDownload* download, GError*, gpointer) {
    g_object_set_data(G_OBJECT(download), kFailedKey, GINT_TO_POINTER(1));
}

// Emitted after "failed" too, so both ends are told here.
void on_finished(WebKitDownload* download, gpointer) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    // Downloads without a view, or whose view has no notice bar, are reported to no one.
    NoticeBar* bar = view ? NoticeBar::of(G_OBJECT(view)) : nullptr;
    if (!bar)
        return;
    const std::string path = destination_path(download);
    const std::string name = name_of(download, path);
    if (g_object_get_data(G_OBJECT(download), kFailedKey)) {
        bar->show_failed(name);
        return;
    }
    // When there is no destination, an empty folder is passed.
    g_autofree char* folder = path.empty() ? nullptr : g_path_get_dirname(path.c_str());
    bar->show_saved(name, folder ? folder : "");
}

}  // namespace

void watch_download(WebKitDownload* download) {
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace orvane::app
