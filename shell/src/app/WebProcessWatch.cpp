/*
 * Watches one view's loads, address changes and web-process ends and feeds them to a PageRecovery,
 * which decides what follows an end. On an end worth acting on it logs a line to stderr, then
 * either shows a bar asking the user to reload or reloads on its own. Every reload is deferred to
 * an idle callback. The destructor uses the view to disconnect its handlers, and it removes any
 * pending idle source, since both point back to this object.
 */
#include "app/WebProcessWatch.h"

#include <cstdio>
#include <utility>

namespace orvane::app {

namespace {

// Any reason not listed, including ones unknown here, counts as a crash.
PageEnd page_end_of(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return PageEnd::ExceededMemoryLimit;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return PageEnd::AskedByShell;
        case WEBKIT_WEB_PROCESS_CRASHED:
        default:
            return PageEnd::Crashed;
    }
}

std::string uri_of(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

}  // namespace

WebProcessWatch::WebProcessWatch(WebKitWebView* view, NoticeBar& bar, std::string start_uri)
    : m_view(view), m_bar(bar), m_recovery(std::move(start_uri)) {
    // Each handler gets `this` as its data; the ids are kept so the destructor can disconnect
    // them, otherwise a late signal would reach a destroyed watch.
    m_handlers.push_back(g_signal_connect(
        view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer self) {
            PageRecovery& recovery = static_cast<WebProcessWatch*>(self)->m_recovery;
            switch (event) {
                case WEBKIT_LOAD_STARTED:
                    recovery.load_started();
                    break;
                case WEBKIT_LOAD_COMMITTED:
                    // The address passed is the view's at commit time, or empty when it has none.
                    recovery.load_committed(uri_of(v));
                    break;
                case WEBKIT_LOAD_FINISHED:
                    recovery.load_finished();
                    break;
                default:
                    break;
            }
        }),
        this));
    m_handlers.push_back(
        g_signal_connect(view, "notify::uri", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer self) {
                             static_cast<WebProcessWatch*>(self)->m_recovery.address_changed(uri_of(v));
                         }),
                         this));
    m_handlers.push_back(g_signal_connect(
        view, "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
            static_cast<WebProcessWatch*>(self)->on_terminated(reason);
        }),
        this));
}

WebProcessWatch::~WebProcessWatch() {
    if (m_pending_load)
        g_source_remove(m_pending_load);
    for (gulong id : m_handlers)
        g_signal_handler_disconnect(m_view, id);
}

void WebProcessWatch::on_terminated(WebKitWebProcessTerminationReason reason) {
    const PageRecovery::Decision decision =
        m_recovery.page_ended(page_end_of(reason), PageRecovery::Clock::now());
    if (decision.action == PageRecovery::Action::None)
        return;
    // The same line is logged whether the recovery reloads or asks.
    const std::string line = page_end_line(page_end_of(reason), decision) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    if (decision.action == PageRecovery::Action::Ask) {
        // The address is asked of the recovery when the user clicks, not when the bar is shown.
        m_bar.show_page_stopped([this] { load(m_recovery.reload_by_user()); });
        return;
    }
    m_bar.show_page_reloaded();
    load(decision.address);
}

// From the main loop, once WebKit has finished telling everyone that the process is gone.
void WebProcessWatch::load(const std::string& address) {
    // Calls before the idle callback runs only replace the address: two ends in a row give one
    // load, of the second address.
    m_pending_address = address;
    if (m_pending_load)
        return;
    m_pending_load = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* self = static_cast<WebProcessWatch*>(data);
            // Cleared first, so the destructor never removes a source that has already finished.
            self->m_pending_load = 0;
            webkit_web_view_load_uri(self->m_view, self->m_pending_address.c_str());
            return G_SOURCE_REMOVE;
        },
        this);
}

}  // namespace orvane::app
