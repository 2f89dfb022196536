#pragma once

#include <glib.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/GObjectPtr.h"
#include "app/MainWindow.h"
#include "app/PageBridge.h"
#include "app/WebviewSetup.h"
#include "lib/Context.h"
#include "lib/Result.h"
#include "lib/StateRegistry.h"

namespace orvane::app {

enum class RunEvent {
    Ready,          // once, after the windows exist and the setup hook has returned
    ExitRequested,  // the last window is gone; nothing vetoes it
    Exit,           // once, last, after the loop has ended
};

class Application;
using SetupHook = std::function<Result<void>(Application&)>;
using RunEventHook = std::function<void(Application&, RunEvent)>;

struct LaunchOptions {
    bool automation = false;  // a WebDriver asked for control (its launch flag)
    bool report_load_finished = false;
    // Test builds only: SIGUSR1 flips the system's light/dark preference, SIGUSR2 the theme.
    bool test_hooks = false;
    std::string webkit_runtime_dir;  // empty: not checked
};

// What the application is put together from before it runs.
class Builder {
public:
    // A fresh invoke key, an empty registry, a setup hook that does nothing. Fails when the
    // system gives no random bytes for the key.
    static Result<Builder> create();

    template <class T>
    Result<void> manage(std::unique_ptr<T> record) {
        return m_state->manage(std::move(record));
    }
    void setup(SetupHook hook) { m_setup = std::move(hook); }
    const std::string& invoke_key() const { return m_invoke_key; }

    // Initialises GTK, makes the web context with the persistent profile and installs the
    // local origin's handler.
    Result<std::unique_ptr<Application>> build(AppContext context, const LaunchOptions& options) &&;

private:
    explicit Builder(std::string invoke_key);

    std::string m_invoke_key;
    std::unique_ptr<StateRegistry> m_state;
    SetupHook m_setup;
};

class Application {
public:
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the loop; the process ends when it is over, with the loop's exit code.
    [[noreturn]] static void run(std::unique_ptr<Application> app, RunEventHook hook);

    StateRegistry& state() { return *m_state; }
    const AppContext& context() const { return m_context; }
    const std::string& invoke_key() const { return m_invoke_key; }
    WebKitWebContext* web_context() const { return m_web_context.get(); }
    MainWindow* window(std::string_view label) const;
    std::vector<std::string> window_labels() const;

    // Ends the program as closing its windows would: every window is destroyed, then the loop
    // ends with `code`.
    void exit(int code);

private:
    friend class Builder;
    Application() = default;

    void first_iteration();
    Result<void> create_windows();
    void on_window_destroyed(MainWindow& window);
    void quit(int code);
    void emit(RunEvent event);
    void install_signal_sources();
    void close_from_page(const std::string& label);

    AppContext m_context;
    std::string m_invoke_key;
    std::unique_ptr<StateRegistry> m_state;
    SetupHook m_setup;
    RunEventHook m_run_hook;
    LaunchOptions m_options;
    GObjectPtr<WebKitWebContext> m_web_context;
    GObjectPtr<WebKitWebsitePolicies> m_website_policies;
    std::unique_ptr<PageBridge> m_bridge;
    std::deque<PageHooks> m_page_hooks;  // one per window; a deque keeps their addresses
    std::vector<std::unique_ptr<MainWindow>> m_windows;
    GMainLoop* m_loop = nullptr;
    std::vector<guint> m_signal_sources;
    int m_exit_code = 0;
    bool m_quitting = false;
};

}  // namespace orvane::app
