#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <string>

#include "app/GObjectPtr.h"
#include "app/PageTransport.h"
#include "lib/access/Bridge.h"
#include "lib/access/Builtins.h"

namespace orvane::app {

class Application;

// The command bridge inside the webview: requests to orvane://ipc/… and messages of the
// "orvaneIpc" handler become invocations; answers go back unless the bridge dropped the call.
// Commands stream to a page through its channels (events among them). Main thread only.
class PageBridge {
public:
    explicit PageBridge(Application& app);
    ~PageBridge();
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    void handle_request(WebKitURISchemeRequest* request);
    // Registers the message handler on the view's content manager.
    void attach(WebKitWebView* view, const std::string& window_label);

private:
    // What the message handler's closure holds.
    struct MessageRoute {
        PageBridge* bridge;
        std::string window_label;  // the window's, which owns the view and so outlives the route
    };

    static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer data);
    void send_to_channel(const access::EventDelivery& delivery);
    std::string label_of(WebKitWebView* view) const;
    void hold(GObjectPtr<WebKitURISchemeRequest> request);
    void hold(ScriptReply reply);

    Application& m_app;
    access::CommandBridge m_bridge;
    access::BuiltinHandlers m_handlers;
    // Dropped calls are never answered; the oldest go once the bound is reached.
    std::deque<GObjectPtr<WebKitURISchemeRequest>> m_held_requests;
    std::deque<ScriptReply> m_held_replies;
};

}  // namespace orvane::app
