#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "app/GObjectPtr.h"
#include "app/NoticeBar.h"
#include "app/WebProcessWatch.h"
#include "lib/Context.h"
#include "lib/Result.h"

namespace orvane::app {

struct ViewOptions {
    // Set only when a WebDriver session drives the program.
    bool controlled_by_automation = false;
    // Bench builds: print the monotonic time when the first page has finished loading.
    bool report_load_finished = false;
    // Given to the view at construction; may be null.
    WebKitWebsitePolicies* website_policies = nullptr;
    // Attaches settings, scripts and handlers to the view before its first navigation.
    std::function<void(WebKitWebView*, GtkWindow*)> attach;
};

// A native window from its definition, with one webview filling it.
class MainWindow {
public:
    using DestroyedCallback = std::function<void(MainWindow&)>;

    // The webview navigates to `start_uri` at once. `on_destroyed` runs when the window is gone,
    // whoever closed it.
    static Result<std::unique_ptr<MainWindow>> create(const WindowConfig& config, const Icon& icon,
                                                      WebKitWebContext* context, const ViewOptions& options,
                                                      const std::string& start_uri,
                                                      DestroyedCallback on_destroyed);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    const std::string& label() const { return m_label; }
    GtkWindow* window() const { return GTK_WINDOW(m_window.get()); }
    WebKitWebView* view() const { return m_view.get(); }

    // A close request, as the window manager sends it: nothing vetoes it, so the window goes.
    void request_close();
    // Destroys window and view at once.
    void destroy();
    // Brings the window forward with the keyboard focus, for a later start of the program.
    // `startup_id` is the launcher's startup notification id of that start (may be empty): its
    // time lets the window manager give the focus, and the launcher's busy cursor ends.
    void present(const std::string& startup_id);

private:
    MainWindow() = default;
    void on_destroyed();

    std::string m_label;
    GObjectPtr<GtkWidget> m_window;
    GObjectPtr<WebKitWebView> m_view;
    // Over the bottom of the view: what became of a download.
    std::unique_ptr<NoticeBar> m_notices;
    // Brings the page back when its web process ends; gone before the window, so the exit
    // reloads nothing.
    std::unique_ptr<WebProcessWatch> m_process_watch;
    DestroyedCallback m_on_destroyed;
    gulong m_destroy_handler = 0;
    gulong m_close_handler = 0;
    gulong m_load_handler = 0;
    bool m_destroyed = false;
};

}  // namespace orvane::app
