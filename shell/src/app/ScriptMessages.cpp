/*
 * Reads members of JavaScript objects posted in script messages, reading any missing or mistyped
 * member as empty or false, and classifies a view's requester by its current address.
 */
#include "app/ScriptMessages.h"

#include "lib/MediaPermission.h"

namespace orvane::app {

std::string string_member(JSCValue* object, const char* name) {
    g_autoptr(JSCValue) member = jsc_value_object_get_property(object, name);
    if (!member || !jsc_value_is_string(member))
        return {};
    // As bytes: a NUL inside the text does not end it here.
    g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(member);
    if (!bytes)
        return {};
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    return data ? std::string(data, size) : std::string();
}

bool true_member(JSCValue* object, const char* name) {
    g_autoptr(JSCValue) member = jsc_value_object_get_property(object, name);
    // Only a real boolean true counts; truthy values such as 1 or "yes" read as false.
    return member && jsc_value_is_boolean(member) && jsc_value_to_boolean(member);
}

Requester requester_of(WebKitWebView* view) {
    const char* page = webkit_web_view_get_uri(view);
    // A view with no address yet counts as Other.
    return page && is_local_origin_document(page) ? Requester::LocalTopFrame : Requester::Other;
}

}  // namespace orvane::app
