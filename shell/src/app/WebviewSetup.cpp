/*
 * Sets up the shell's WebKit context and views. On the context it sets a language list taken from
 * the locale, and it sends each download to a destination that never overwrites an existing file.
 * On each view it applies settings and injects the page scripts, plus a close route whose message
 * handler lives in a separate script world. Its signal handlers refuse new windows and file
 * navigations, handle reload keys, swallow zoom keys and pinch gestures, and turn permission
 * requests into modal dialogs. configure_web_view keeps the PageHooks pointer inside a connection,
 * so the hooks must outlive the view. show_missing_runtime_dialog blocks until it is dismissed.
 */
#include "app/WebviewSetup.h"

#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>

#include <cstring>
#include <string_view>

#include "app/BrowserHandover.h"
#include "app/Downloads.h"
#include "app/OutsideLinks.h"
#include "app/PageScripts.h"
#include "app/SecretKey.h"
#include "app/UserScripts.h"
#include "lib/AssetServing.h"
#include "lib/access/Builtins.h"

namespace orvane::app {

namespace {

// A world of the shell's own: page scripts cannot reach its message handler.
constexpr const char* kShellWorld = "orvane-shell";
// The handler name is registered in kShellWorld and also appended as the detail of the
// "script-message-received::" signal, so both uses must spell the same name.
constexpr const char* kCloseHandler = "orvaneClose";

// The invoke key goes only to documents of the local origin.
constexpr const char* kLocalOriginPatterns[] = {"orvane://localhost/*", nullptr};

bool is_file_uri(const char* uri) {
    return uri && g_ascii_strncasecmp(uri, "file:", 5) == 0;
}

// Returning TRUE means this handler settled the decision. Returning FALSE leaves navigations and
// responses that are not file addresses to WebKit's default handling.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // window.open, target=_blank links and forms, "open in new window": nothing opens here.
        // The interface's own web addresses and its pages for the browser reach it another way
        // (OutsideLinks, BrowserHandover).
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        // A navigation decision may carry no action or no request, so both are guarded before the
        // URI is read.
        WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
        // A file dropped on the window reaches the page as a drop; it never replaces the page.
        if (request && is_file_uri(webkit_uri_request_get_uri(request))) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

bool is_zoom_key(guint key) {
    switch (key) {
        case GDK_KEY_plus:
        case GDK_KEY_equal:
        case GDK_KEY_minus:
        case GDK_KEY_underscore:
        case GDK_KEY_0:
        case GDK_KEY_KP_Add:
        case GDK_KEY_KP_Subtract:
        case GDK_KEY_KP_0:
        case GDK_KEY_KP_Insert:
            return true;
        default:
            return false;
    }
}

// Modifiers are masked with GTK's default accelerator mask, so lock keys don't stop a match. F5
// counts only with no modifier at all, while Ctrl+r also matches as Ctrl+Shift+R through
// GDK_KEY_R. The view is reloaded here, and TRUE keeps the key from going further.
gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
    const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const bool ctrl = modifiers & GDK_CONTROL_MASK;
    if ((event->keyval == GDK_KEY_F5 && !modifiers) ||
        (ctrl && (event->keyval == GDK_KEY_r || event->keyval == GDK_KEY_R))) {
        webkit_web_view_reload(WEBKIT_WEB_VIEW(widget));
        return TRUE;
    }
    // Ctrl with a zoom key returns TRUE, so the key is consumed and nothing zooms. Ctrl+A returns
    // FALSE and still reaches the page.
    return ctrl && is_zoom_key(event->keyval);
}

gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
    // Ctrl with the wheel never zooms.
    return (event->state & GDK_CONTROL_MASK) != 0;
}

// `data` is the ZoomGestureFilter owned by this connection; a TRUE answer stops the event before
// the view handles it.
gboolean on_event(GtkWidget*, GdkEvent* event, gpointer data) {
    return static_cast<ZoomGestureFilter*>(data)->swallows(event);
}

// In the interface's language. Media capture never gets here (MediaCapture.cpp answers it).
std::string describe_permission(WebKitPermissionRequest* request) {
    // The first matching request type wins. Any type not listed gets the generic phrase, and every
    // phrase is in the interface's language.
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request))
        return "读取剪贴板";
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request))
        return "显示通知";
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request))
        return "获取你的位置";
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request))
        return "锁定鼠标指针";
    if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request))
        return "播放受保护的媒体";
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request))
        return "在其他网站上使用它的数据";
    return "使用受保护的功能";
}

// Asks the user without blocking the loop; anything but "Allow" denies.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
    // The top-level window is the dialog's parent, and a view with no URI yet shows an empty
    // address in the question.
    auto* window = static_cast<GtkWindow*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    const std::string question =
        "页面 " + std::string(uri ? uri : "") + " 请求" + describe_permission(request) + "。";
    GtkWidget* dialog = gtk_message_dialog_new(
        window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "拒绝(_D)", GTK_RESPONSE_REJECT, "允许(_A)",
                           GTK_RESPONSE_ACCEPT, nullptr);
    // Reject is the default response, so pressing Enter denies.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    // The request is referenced for as long as the handler stays connected, and the destroy notify
    // drops that reference once the dialog is destroyed. Closing the dialog or pressing Escape
    // gives a response other than ACCEPT, which denies the request. Returning TRUE tells WebKit
    // the answer will come later.
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, int response, gpointer p) {
            auto* pending = static_cast<WebKitPermissionRequest*>(p);
            if (response == GTK_RESPONSE_ACCEPT)
                webkit_permission_request_allow(pending);
            else
                webkit_permission_request_deny(pending);
            gtk_widget_destroy(GTK_WIDGET(d));
        }),
        g_object_ref(request), [](gpointer p, GClosure*) { g_object_unref(p); }, GConnectFlags{});
    gtk_widget_show(dialog);
    return TRUE;
}

// The user's configured download directory is used if it is set and non-empty; otherwise the
// fallback is "Downloads" under the home directory.
std::string download_folder() {
    if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir)
        return dir;
    g_autofree char* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
    return fallback;
}

// The folder is created with mode 0700 if it is missing, and then the first free name in it is
// chosen. If that path cannot become a file URI, the download is cancelled. Overwriting is turned
// off, so a file that appears at the path is not replaced. Returning TRUE marks the destination as
// decided.
gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
    const std::string folder = download_folder();
    g_mkdir_with_parents(folder.c_str(), 0700);
    const std::string path = unused_download_path(folder, suggested ? suggested : "");
    g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    return TRUE;
}

// Each new download gets the destination handler and is handed to watch_download.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    watch_download(download);
}

// `data` is the PageHooks pointer given to configure_web_view; an empty close_page makes the
// message do nothing.
void on_close_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
    auto* hooks = static_cast<const PageHooks*>(data);
    if (hooks->close_page)
        hooks->close_page();
}

}  // namespace

// Tracks one "first" touch sequence. The first TOUCH_BEGIN passes and becomes m_first, and every
// later begin is put in m_swallowed. Updates pass unless their sequence was swallowed. Ending the
// first touch clears m_first, so the next touch becomes the first. Example: A begins (pass), B
// begins (swallowed), A ends (pass), B moves (swallowed), B ends (swallowed, erased), C begins
// (pass, the new first).
bool ZoomGestureFilter::swallows(const GdkEvent* event) {
    switch (event->type) {
        case GDK_TOUCHPAD_PINCH:
            return true;
        case GDK_TOUCH_BEGIN: {
            const GdkEventSequence* sequence = event->touch.sequence;
            if (!m_first) {
                m_first = sequence;
                return false;
            }
            m_swallowed.insert(sequence);
            return true;
        }
        case GDK_TOUCH_UPDATE:
            return m_swallowed.contains(event->touch.sequence);
        case GDK_TOUCH_END:
        case GDK_TOUCH_CANCEL: {
            const GdkEventSequence* sequence = event->touch.sequence;
            // Only the end of the first sequence frees the slot, while ends of swallowed fingers
            // are erased and swallowed. Unknown sequences give false.
            if (m_first && *m_first == sequence) {
                m_first.reset();
                return false;
            }
            return m_swallowed.erase(sequence) > 0;
        }
        default:
            return false;
    }
}

// Skips empty names, "C", "POSIX" and any name that contains '.' or '@'. The surviving names get
// '-' in place of '_'. Example: "zh_CN.UTF-8" is dropped entirely, while its variant "zh_CN" gives
// "zh-CN". A null list returns an empty vector.
std::vector<std::string> preferred_languages(const char* const* names) {
    std::vector<std::string> languages;
    for (; names && *names; ++names) {
        std::string_view name = *names;
        if (name.empty() || name == "C" || name == "POSIX" ||
            name.find_first_of(".@") != std::string_view::npos)
            continue;
        std::string tag(name);
        for (char& c : tag)
            if (c == '_')
                c = '-';
        languages.push_back(std::move(tag));
    }
    return languages;
}

// When no language survives the filter, WebKit's own default is left alone. The null-terminated
// list points into `languages`, which stays alive until the setter returns.
void configure_web_context(WebKitWebContext* context) {
    const std::vector<std::string> languages = preferred_languages(g_get_language_names());
    if (!languages.empty()) {
        std::vector<const char*> list;
        list.reserve(languages.size() + 1);
        for (const auto& language : languages)
            list.push_back(language.c_str());
        list.push_back(nullptr);
        webkit_web_context_set_preferred_languages(context, list.data());
    }
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

// `adopt` takes over the reference returned by the constructor rather than adding one.
GObjectPtr<WebKitWebsitePolicies> make_website_policies() {
    return GObjectPtr<WebKitWebsitePolicies>::adopt(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
}

// Scripts that don't need the invoke key are injected once into all frames. The close route runs
// in the page's world, while its listener runs in kShellWorld next to the handler.
void configure_web_view(WebKitWebView* view, GtkWindow* window, const PageHooks* hooks) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    g_object_set(settings, "enable-javascript", TRUE, "enable-developer-extras", FALSE,
                 "enable-back-forward-navigation-gestures", FALSE, "media-playback-requires-user-gesture",
                 FALSE, "enable-media-stream", TRUE, "javascript-can-open-windows-automatically", FALSE,
                 nullptr);

    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    for (std::string_view script : page_scripts()) {
        if (!access::needs_invoke_key(script)) {
            add_script(manager, access::render_page_script(script, std::nullopt),
                       WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
            continue;
        }
        // The same script twice: with the key for the local origin, without it for every other
        // document (sandboxed and inline frames included), whose calls are then refused.
        add_script(manager, access::render_page_script(script, hooks->invoke_key),
                   WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr, UrlLists{kLocalOriginPatterns, nullptr});
        add_script(manager, access::render_page_script(script, std::nullopt),
                   WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr, UrlLists{nullptr, kLocalOriginPatterns});
    }
    add_script(manager, close_route_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
    add_script(manager, close_listener_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, kShellWorld);
    add_wrapping_key_script(manager);
    // The handler is registered in the shell world, so only scripts injected into that world can
    // post to it.
    webkit_user_content_manager_register_script_message_handler_in_world(manager, kCloseHandler, kShellWorld);
    install_outside_links(view, kShellWorld);
    install_browser_handover(view, kShellWorld);
    // The cast only fits the signal's non-const data pointer; on_close_message reads the hooks and
    // never writes them.
    g_signal_connect(manager, (std::string("script-message-received::") + kCloseHandler).c_str(),
                     G_CALLBACK(on_close_message), const_cast<PageHooks*>(hooks));

    // Answering "create" with null means no new view is ever made for the page.
    g_signal_connect(
        view, "create",
        G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
        nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), nullptr);
    g_signal_connect(view, "scroll-event", G_CALLBACK(on_scroll), nullptr);
    // The filter is allocated per view and owned by this connection; the destroy notify deletes it
    // when the view's handlers are disconnected.
    g_signal_connect_data(
        view, "event", G_CALLBACK(on_event), new ZoomGestureFilter(),
        [](gpointer data, GClosure*) { delete static_cast<ZoomGestureFilter*>(data); }, GConnectFlags{});
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), window);
}

// Only the base name of the suggestion is used, so directory parts are dropped. Names that are
// empty, ".", ".." or a lone separator become "download". A dot at position 0 is not an extension.
// Example: "report.tar.gz" existing yields stem "report.tar" and ext ".gz", so the next candidate
// is "report.tar (1).gz". The loop has no upper bound and returns the first path that does not
// exist.
std::string unused_download_path(const std::string& folder, const std::string& suggested) {
    g_autofree char* base = g_path_get_basename(suggested.empty() ? "download" : suggested.c_str());
    std::string name = base;
    if (name.empty() || name == "." || name == ".." || name == G_DIR_SEPARATOR_S)
        name = "download";
    const auto dot = name.rfind('.');
    const bool has_ext = dot != std::string::npos && dot > 0;
    const std::string stem = has_ext ? name.substr(0, dot) : name;
    const std::string ext = has_ext ? name.substr(dot) : "";
    for (unsigned n = 0;; ++n) {
        const std::string candidate =
            n == 0 ? name : std::string(stem).append(" (").append(std::to_string(n)).append(")").append(ext);
        g_autofree char* path = g_build_filename(folder.c_str(), candidate.c_str(), nullptr);
        if (!g_file_test(path, G_FILE_TEST_EXISTS))
            return path;
    }
}

// The site is escaped before it goes into markup; gtk_dialog_run blocks until the user answers,
// and the dialog is destroyed afterwards.
void show_missing_runtime_dialog() {
    constexpr const char* kSite = "https://webkitgtk.org/";
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                                               "%s", "Could not find the WebKitGTK Runtime.");
    gtk_window_set_title(GTK_WINDOW(dialog), "Error");
    gtk_window_set_icon_name(GTK_WINDOW(dialog), "dialog-error");
    g_autofree char* escaped = g_markup_escape_text(kSite, -1);
    g_autofree char* secondary = g_strdup_printf(
        "Make sure it is installed or download it from <a href=\"%s\">%s</a>\n\n"
        "You may have it installed on another user account, but it is not available for this one.",
        escaped, escaped);
    gtk_message_dialog_format_secondary_markup(GTK_MESSAGE_DIALOG(dialog), "%s", secondary);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

}  // namespace orvane::app
