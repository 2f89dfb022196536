/*
 * Carries calls from pages to an access bridge along two paths: custom URI scheme requests
 * (`handle_request`) and script messages that expect a reply (`on_message`). Each call is tagged
 * with the label of the window whose view sent it. When the bridge drops an answer, the open
 * request or reply is kept in a queue of at most 64 entries, and the oldest entry is failed when
 * the queue is full. Events from the built-in handlers are pushed into per-window channels, and
 * the page is prompted by a script to fetch them. `attach` must run for each view so that its
 * messages are routed and its channels are forgotten when a new document commits.
 */
#include "app/PageBridge.h"

#include <utility>

#include "app/Application.h"
#include "app/GtkWindowFacts.h"
#include "app/PixbufDecoder.h"
#include "lib/access/Channels.h"

namespace orvane::app {

namespace {

// Enough for every call a page may leave unanswered; older ones are failed to free them.
constexpr std::size_t kMaxHeldCalls = 64;

// Gathers the name and version from the package, and the identifier from the config.
access::AppInfo app_info(const AppContext& context) {
    access::AppInfo info;
    info.name = context.package.name;
    info.version = context.package.version.text();
    info.identifier = context.config.identifier;
    return info;
}

}  // namespace

// The services given to the built-in handlers include a delivery callback that calls back into
// this object.
PageBridge::PageBridge(Application& app) : m_app(app), m_bridge(app.context().authority, app.invoke_key()) {
    access::BuiltinServices services;
    services.app = app_info(app.context());
    services.paths = access::PathEnvironment::from_process(app.context().config.identifier);
    services.windows = std::make_shared<GtkWindowFacts>(app);
    services.images = std::make_shared<PixbufDecoder>();
    services.deliver_event = [this](const access::EventDelivery& delivery) { send_to_channel(delivery); };
    m_handlers = access::install_builtin_handlers(m_bridge, std::move(services));
}

PageBridge::~PageBridge() {
    // The views are gone by now: held calls are only let go, never finished.
    m_held_requests.clear();
    m_held_replies.clear();
}

void PageBridge::send_to_channel(const access::EventDelivery& delivery) {
    // The webview label is tried first, then the window label; with neither known, the event is
    // discarded.
    MainWindow* window = m_app.window(delivery.webview_label);
    if (!window)
        window = m_app.window(delivery.window_label);
    if (!window)
        return;
    // The page is told once; it then fetches everything waiting, however large.
    if (!m_handlers.channels->push(delivery.webview_label, delivery.handler, delivery.message()))
        return;
    const std::string script = access::channel_ready_script(delivery.handler);
    // The script is run without a callback, so its result and any error are ignored.
    webkit_web_view_evaluate_javascript(window->view(), script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Scans the open windows linearly and returns an empty label for a view that belongs to none of
// them.
std::string PageBridge::label_of(WebKitWebView* view) const {
    for (const std::string& label : m_app.window_labels())
        if (MainWindow* window = m_app.window(label); window && window->view() == view)
            return label;
    return {};
}

void PageBridge::handle_request(WebKitURISchemeRequest* request) {
    const access::Invocation invocation =
        invocation_from_request(request, label_of(webkit_uri_scheme_request_get_web_view(request)));
    const access::BridgeAnswer answer = m_bridge.handle(invocation);
    // A dropped answer is not sent; the request is kept open instead of being finished.
    if (answer.dropped()) {
        hold(GObjectPtr<WebKitURISchemeRequest>::ref(request));
        return;
    }
    respond(request, answer);
}

void PageBridge::attach(WebKitWebView* view, const std::string& window_label) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    const std::string handler(access::kMessageHandlerName);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), nullptr);
    // Each connection owns its own MessageRoute, which the closure's destroy notifier deletes when
    // the handler goes.
    g_signal_connect_data(
        manager, ("script-message-with-reply-received::" + handler).c_str(), G_CALLBACK(on_message),
        new MessageRoute{this, window_label},
        [](gpointer data, GClosure*) { delete static_cast<MessageRoute*>(data); }, GConnectFlags{});
    // A new document has its own channels; what the old one never fetched goes with it.
    g_signal_connect_data(
        view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
            auto* route = static_cast<MessageRoute*>(data);
            // Only the commit of a new document clears the window's channels; the other load
            // events leave them as they are.
            if (event == WEBKIT_LOAD_COMMITTED)
                route->bridge->m_handlers.channels->forget(route->window_label);
        }),
        new MessageRoute{this, window_label},
        [](gpointer data, GClosure*) { delete static_cast<MessageRoute*>(data); }, GConnectFlags{});
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer data) {
    auto* route = static_cast<MessageRoute*>(data);
    PageBridge& self = *route->bridge;
    ScriptReply owned(reply);
    // A message that is not a string is handled as the text "null".
    g_autofree char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    // Script messages carry no sender frame: every call through them counts as remote.
    const access::Caller caller{route->window_label, route->window_label, "null"};
    const access::BridgeAnswer answer =
        self.m_bridge.handle_message(text ? std::string_view(text) : std::string_view("null"), caller);
    if (answer.dropped()) {
        self.hold(std::move(owned));
        return TRUE;
    }
    owned.answer(jsc_value_get_context(value), answer.script_reply());
    return TRUE;
}

// When the queue is full, the oldest request is finished with a "dropped" error before the new one
// is queued; the 65th held call therefore fails the first.
void PageBridge::hold(GObjectPtr<WebKitURISchemeRequest> request) {
    if (m_held_requests.size() >= kMaxHeldCalls) {
        g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "dropped");
        webkit_uri_scheme_request_finish_error(m_held_requests.front().get(), error);
        m_held_requests.pop_front();
    }
    m_held_requests.push_back(std::move(request));
}

void PageBridge::hold(ScriptReply reply) {
    // Same bound as for scheme requests: the oldest reply is failed with "dropped" and removed
    // first.
    if (m_held_replies.size() >= kMaxHeldCalls) {
        m_held_replies.front().fail("dropped");
        m_held_replies.pop_front();
    }
    m_held_replies.push_back(std::move(reply));
}

}  // namespace orvane::app
