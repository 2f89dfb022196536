/*
 * Writes the interface's generated code to a file under a "browser-pages" cache folder and asks
 * the desktop's https handler to open it. install_browser_handover injects a listener script into
 * the shell's script world and connects the message handler with a heap Handover, which holds the
 * folder and a weak reference to the view. That Handover lives as long as the signal connection.
 * Each message passes from on_handover_message to take_message, which checks that the user made
 * the request, and then to hand_over, which prunes aged pages, writes the new one, schedules a
 * later prune and launches the browser. A failure is one stderr line plus an error in the view's
 * notice bar, if the view still exists.
 */
#include "app/BrowserHandover.h"

#include <glib/gstdio.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/DesktopLauncher.h"
#include "app/NoticeBar.h"
#include "app/PageScripts.h"
#include "app/ScriptMessages.h"
#include "app/UserScripts.h"
#include "lib/BrowserPages.h"
#include "lib/Notices.h"

namespace orvane::app {

namespace {

// The registration and the signal's detail both use this name, so they must stay the same.
constexpr const char* kHandler = "orvaneHandover";
// Replaced in the listener script by kLargestBrowserPageText, so the script and the shell share
// one size limit.
constexpr std::string_view kLargestPlaceholder = "__ORVANE_LARGEST_TEXT__";

struct Handover {
    std::string folder;
    // The view, for its notice bar, as long as it lives.
    std::shared_ptr<GWeakRef> view;
};

// Copies in the Handover and in a launch's failure closure share one GWeakRef, so the view is
// never kept alive by them. The deleter clears the ref before freeing it.
std::shared_ptr<GWeakRef> weak_view(WebKitWebView* view) {
    auto* ref = new GWeakRef;
    g_weak_ref_init(ref, view);
    return {ref, [](GWeakRef* r) {
                g_weak_ref_clear(r);
                delete r;
            }};
}

// Under the cache folder WebKit was given, beside its own; a view without one (a private
// window) uses the program's folder under the user's cache.
std::string pages_folder(WebKitWebView* view) {
    WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(view);
    const char* cache = data ? webkit_website_data_manager_get_base_cache_directory(data) : nullptr;
    g_autofree char* own =
        cache ? nullptr : g_build_filename(g_get_user_cache_dir(), g_get_prgname(), nullptr);
    // With a base cache of "/c" this gives "/c/browser-pages". With no cache it gives the user
    // cache dir, then the program name, then "browser-pages".
    g_autofree char* folder = g_build_filename(cache ? cache : own, "browser-pages", nullptr);
    return folder;
}

// Any kind other than Code gets the CodePen notice.
std::string_view not_opened_notice(BrowserPage kind) {
    return kind == BrowserPage::Code ? kPageNotOpenedNotice : kCodePenNotOpenedNotice;
}

void tell_not_opened(const std::shared_ptr<GWeakRef>& view, BrowserPage kind) {
    // Gives a strong reference, or null once the view is gone. The reference is dropped after the
    // notice is shown.
    auto* owner = static_cast<GObject*>(g_weak_ref_get(view.get()));
    if (!owner)
        return;
    if (NoticeBar* bar = NoticeBar::of(owner))
        bar->show_error(std::string(not_opened_notice(kind)));
    g_object_unref(owner);
}

void remove_aged_pages(const std::string& folder) {
    remove_browser_pages_before(folder, std::chrono::system_clock::now() - kBrowserPageLifetime);
}

// Once a page has lived its time, it and any other aged one go.
void remove_pages_later(const std::string& folder) {
    // One second past the lifetime, so the page written now already counts as aged when the timer
    // fires. A lifetime of 600 s gives a 601 s timer.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kBrowserPageLifetime).count() + 1;
    // A one-shot timer at low priority; the heap copy of the folder is freed by the destroy
    // notify.
    g_timeout_add_seconds_full(
        G_PRIORITY_LOW, static_cast<guint>(seconds),
        [](gpointer data) -> gboolean {
            remove_aged_pages(*static_cast<std::string*>(data));
            return G_SOURCE_REMOVE;
        },
        new std::string(folder), [](gpointer data) { delete static_cast<std::string*>(data); });
}

void hand_over(const Handover& handover, BrowserPage kind, const Result<std::string>& content) {
    auto fail = [&](const Error& error) {
        std::fprintf(stderr, "cannot hand the page to the browser: %s\n", error.message.c_str());
        tell_not_opened(handover.view, kind);
    };
    if (!content)
        return fail(content.error());
    // Pruning before each write keeps the folder from growing while the program runs.
    remove_aged_pages(handover.folder);
    const auto path = write_browser_page(handover.folder, kind, content.value());
    if (!path)
        return fail(path.error());
    remove_pages_later(handover.folder);
    g_autofree char* uri = g_filename_to_uri(path.value().c_str(), nullptr, nullptr);
    // A path that cannot become a file URI still has its just-written file removed, so no page is
    // left behind.
    if (!uri) {
        g_unlink(path.value().c_str());
        return fail(Error::from_message("the page's path is no address"));
    }
    // A browser that never got the page leaves nothing behind.
    open_in_web_browser(uri, [path = path.value(), view = handover.view, kind] {
        g_unlink(path.c_str());
        tell_not_opened(view, kind);
    });
}

void take_message(const Handover& handover, JSCValue* value) {
    auto* owner = static_cast<GObject*>(g_weak_ref_get(handover.view.get()));
    if (!owner)
        return;
    // The requester is read while the strong reference is held; the reference is released straight
    // after.
    const Requester requester = requester_of(WEBKIT_WEB_VIEW(owner));
    g_object_unref(owner);
    // Only a member that is exactly true counts as user activation; a missing one means none.
    const Activation activation = true_member(value, "activation") ? Activation::User : Activation::None;
    // Not the interface's own press: nothing is written, and nothing said.
    if (!is_users_own_request(requester, activation))
        return;
    const std::string kind_name = string_member(value, "kind");
    // Kinds other than "page" and "codepen" are dropped without a notice.
    if (kind_name != "page" && kind_name != "codepen")
        return;
    const BrowserPage kind = kind_name == "page" ? BrowserPage::Code : BrowserPage::CodePen;
    // A text the script marked oversize goes down the failure path, so the user still sees the
    // not-opened notice.
    if (true_member(value, "oversize")) {
        hand_over(handover, kind, Error::from_message("the code is too large"));
        return;
    }
    hand_over(handover, kind, browser_page_content(kind, string_member(value, "text")));
}

void on_handover_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // Messages that are not objects are ignored.
    if (!value || !jsc_value_is_object(value))
        return;
    // Nothing may leave a GLib callback: a text of many megabytes can fail to be copied.
    try {
        take_message(*static_cast<const Handover*>(data), value);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot hand the page to the browser: %s\n", e.what());
    }
}

std::string listener_script() {
    std::string script(handover_listener_script());
    // Only the first occurrence of the placeholder is replaced.
    if (const auto at = script.find(kLargestPlaceholder); at != std::string::npos)
        script.replace(at, kLargestPlaceholder.size(), std::to_string(kLargestBrowserPageText));
    return script;
}

}  // namespace

void install_browser_handover(WebKitWebView* view, const char* world) {
    // The Handover is freed by the closure's destroy notify when the signal connection ends, not
    // here.
    auto* handover = new Handover{pages_folder(view), weak_view(view)};
    // What an earlier run left and has aged goes at start.
    remove_aged_pages(handover->folder);
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    // Injected into the top frame only and in `world`, so frames and the page's own world get no
    // listener.
    add_script(manager, listener_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, world);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandler, world);
    g_signal_connect_data(
        manager, (std::string("script-message-received::") + kHandler).c_str(),
        G_CALLBACK(on_handover_message), handover,
        [](gpointer data, GClosure*) { delete static_cast<Handover*>(data); }, GConnectFlags{});
}

}  // namespace orvane::app
