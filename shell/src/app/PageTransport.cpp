/*
 * Converts between WebKit's custom-scheme requests and script-message replies and the bridge's own
 * types. invocation_from_request turns a request into an Invocation, using raw_path for its path
 * and copying every header. respond writes the bridge's answer back and finishes the request.
 * ScriptReply answers a script message at most once: answer and fail both let go of the held
 * reply, so any later call does nothing.
 */
#include "app/PageTransport.h"

#include <libsoup/soup.h>

#include "app/GObjectPtr.h"

namespace orvane::app {

std::string raw_path(std::string_view uri) {
    const auto scheme_end = uri.find("://");
    if (scheme_end == std::string_view::npos)
        return {};
    std::string_view rest = uri.substr(scheme_end + 3);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos)
        return {};
    rest = rest.substr(slash);
    return std::string(rest.substr(0, rest.find_first_of("?#")));
}

access::Invocation invocation_from_request(WebKitURISchemeRequest* request, const std::string& window_label) {
    access::Invocation invocation;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // A request that reports no method is read as GET.
    invocation.method = method ? method : "GET";
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    invocation.path = raw_path(uri ? uri : "");
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        // Headers are appended in WebKit's order, and repeated names stay separate entries, so
        // find_header below sees whatever the list holds first.
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer data) {
                static_cast<access::Headers*>(data)->emplace_back(name, value);
            },
            &invocation.headers);
    }
    invocation.caller.window_label = window_label;
    invocation.caller.webview_label = window_label;
    const std::string* origin = access::find_header(invocation.headers, access::kOriginHeader);
    invocation.caller.frame_url = origin ? *origin : "null";
    return invocation;
}

void respond(WebKitURISchemeRequest* request, const access::BridgeAnswer& answer) {
    // The body is copied to the heap and the GBytes deletes it through its free function, so the
    // bytes live as long as the stream and response hold them, not just for this call.
    auto* body = new std::string(answer.body);
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes))));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                          soup_status_get_phrase(static_cast<guint>(answer.status)));
    if (!answer.content_type.empty())
        webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    // After this the request is finished; the response and stream references held here are dropped
    // at scope end.
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void ScriptReply::answer(JSCContext* context, const std::string& text) {
    // A reply already answered or failed has m_reply null, so a second answer is silently ignored.
    if (!m_reply)
        return;
    g_autoptr(JSCValue) value = jsc_value_new_string(context, text.c_str());
    // The JS value is freed by g_autoptr once returned; reset then drops this object's reference,
    // which uses up the reply.
    webkit_script_message_reply_return_value(m_reply, value);
    reset();
}

void ScriptReply::fail(const char* message) {
    if (!m_reply)
        return;
    webkit_script_message_reply_return_error_message(m_reply, message);
    reset();
}

}  // namespace orvane::app
