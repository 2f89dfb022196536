#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <string>

#include "app/GObjectPtr.h"
#include "lib/access/Bridge.h"
#include "lib/access/Builtins.h"

namespace orvane::app {

class Application;

// The command bridge inside the webview: requests to orvane://ipc/… and messages of the
// "orvaneIpc" handler become invocations; answers go back unless the bridge dropped the call.
// Main thread only.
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
    static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer data);
    void hold(GObjectPtr<WebKitURISchemeRequest> request);
    void hold(WebKitScriptMessageReply* reply);

    Application& m_app;
    access::CommandBridge m_bridge;
    access::BuiltinHandlers m_handlers;
    // Dropped calls are never answered; the oldest go once the bound is reached.
    std::deque<GObjectPtr<WebKitURISchemeRequest>> m_held_requests;
    std::deque<WebKitScriptMessageReply*> m_held_replies;
};

}  // namespace orvane::app
