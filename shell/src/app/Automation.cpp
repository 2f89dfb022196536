/*
 * Lets a WebDriver session drive the shell. enable_automation allows automation on the
 * application's web context and listens for new sessions, passing the Application as signal data.
 * Each new session is given the product name and version from the config, and its requests for a
 * view are answered with the main window's view.
 */
#include "app/Automation.h"

#include <webkit2/webkit2.h>

#include "app/Application.h"

namespace orvane::app {

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    // One window only: every browsing context the session asks for is the main view.
    auto* window = static_cast<Application*>(data)->window("main");
    // Null when no "main" window exists, such as before the windows are created or after it is
    // closed.
    return window ? window->view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* app = static_cast<Application*>(data);
    const auto& config = app->context().config;
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, config.product_name.c_str());
    // The config's version parts are cast to the guint64 fields the info takes.
    webkit_application_info_set_version(info, static_cast<guint64>(config.version.major),
                                        static_cast<guint64>(config.version.minor),
                                        static_cast<guint64>(config.version.patch));
    webkit_automation_session_set_application_info(session, info);
    // Drops this function's own reference once the info has been handed to the session.
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), app);
}

}  // namespace

void enable_automation(Application& app) {
    webkit_web_context_set_automation_allowed(app.web_context(), TRUE);
    g_signal_connect(app.web_context(), "automation-started", G_CALLBACK(on_automation_started), &app);
}

}  // namespace orvane::app
