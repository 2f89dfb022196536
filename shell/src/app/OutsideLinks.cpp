#include "app/OutsideLinks.h"

#include <string>

#include "app/DesktopLauncher.h"
#include "app/NoticeBar.h"
#include "app/PageScripts.h"
#include "app/ScriptMessages.h"
#include "app/UserScripts.h"
#include "lib/NewWindows.h"

namespace orvane::app {

namespace {

constexpr const char* kHandler = "orvaneOutside";

void on_outside_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!value || !jsc_value_is_object(value))
        return;
    // Only the shell's world of the top frame reaches the handler; the view's address says
    // whether that frame shows the interface itself.
    const Requester requester = requester_of(view);
    const Activation activation = true_member(value, "activation") ? Activation::User : Activation::None;
    const auto address = address_for_browser(string_member(value, "url"), requester, activation);
    if (!address)
        return;  // refused without a word: it is not the interface's own link
    if (NoticeBar* bar = NoticeBar::of(G_OBJECT(view)))
        bar->open_link(*address);
    else
        open_with_desktop(*address);
}

}  // namespace

void install_outside_links(WebKitWebView* view, const char* world) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    add_script(manager, outside_route_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
    add_script(manager, outside_listener_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, world);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandler, world);
    g_signal_connect_object(manager, (std::string("script-message-received::") + kHandler).c_str(),
                            G_CALLBACK(on_outside_message), view, GConnectFlags{});
}

}  // namespace orvane::app
