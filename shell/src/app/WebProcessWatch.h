#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "app/NoticeBar.h"
#include "lib/PageRecovery.h"

namespace orvane::app {

// Brings a view's page back when its web process ends (a crash, the kernel's out-of-memory
// killer, a kill): the interface loads again where it was, the same way as at the start, and
// the notice bar says so; the reason goes to standard error. What the page stored lives in
// the profile and the network process, so it stays. Main thread only; the view and the bar
// must outlive the watch.
class WebProcessWatch {
public:
    WebProcessWatch(WebKitWebView* view, NoticeBar& bar, std::string start_uri);
    ~WebProcessWatch();
    WebProcessWatch(const WebProcessWatch&) = delete;
    WebProcessWatch& operator=(const WebProcessWatch&) = delete;

private:
    void on_terminated(WebKitWebProcessTerminationReason reason);
    void load(const std::string& address);

    WebKitWebView* m_view;
    NoticeBar& m_bar;
    PageRecovery m_recovery;
    std::vector<gulong> m_handlers;
    guint m_pending_load = 0;
    std::string m_pending_address;
};

}  // namespace orvane::app
