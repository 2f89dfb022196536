#include "app/OutsideLinks.h"

#include <string>

#include "app/DesktopLauncher.h"
#include "app/NoticeBar.h"
#include "app/PageScripts.h"
#include "app/UserScripts.h"
#include "lib/MediaPermission.h"
#include "lib/NewWindows.h"

namespace orvane::app {

namespace {

constexpr const char* kHandler = "orvaneOutside";

std::string string_member(JSCValue* object, const char* name) {
    g_autoptr(JSCValue) member = jsc_value_object_get_property(object, name);
    if (!member || !jsc_value_is_string(member))
        return {};
    g_autofree char* text = jsc_value_to_string(member);
    return text ? text : "";
}

bool true_member(JSCValue* object, const char* name) {
    g_autoptr(JSCValue) member = jsc_value_object_get_property(object, name);
    return member && jsc_value_is_boolean(member) && jsc_value_to_boolean(member);
}

void on_outside_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!value || !jsc_value_is_object(value))
        return;
    // Only the shell's world of the top frame reaches the handler; the view's address says
    // whether that frame shows the interface itself.
    const char* page = webkit_web_view_get_uri(view);
    const Requester requester =
        page && is_local_origin_document(page) ? Requester::LocalTopFrame : Requester::Other;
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
