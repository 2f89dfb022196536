#include "app/Application.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "app/AssetScheme.h"
#include "app/Automation.h"
#include "app/Fatal.h"
#include "app/MediaCapture.h"
#include "app/Profile.h"
#include "lib/AssetServing.h"
#include "lib/InvokeKey.h"

namespace orvane::app {

namespace {

// The window's address names a file of the local origin; "index.html" stands for its root,
// which the asset serving answers with index.html.
std::string start_uri(const WindowConfig& config) {
    // With kLocalOrigin as O, "/about.html" gives O + "/about.html", while "index.html" or
    // "/index.html" gives O + "/".
    std::string uri(kLocalOrigin);
    uri += '/';
    if (config.url != "index.html" && config.url != "/index.html")
        uri += config.url.starts_with('/') ? config.url.substr(1) : config.url;
    return uri;
}

// WebKitGTK's web and network processes: the library alone cannot show a page.
bool webkit_runtime_present(const std::string& dir) {
    // Empty means no check was asked for, so the runtime counts as present.
    if (dir.empty())
        return true;
    for (const char* helper : {"WebKitWebProcess", "WebKitNetworkProcess"}) {
        g_autofree char* path = g_build_filename(dir.c_str(), helper, nullptr);
        // Both helpers must be executable files in the directory; the first one that is not fails
        // the check.
        if (!g_file_test(path, G_FILE_TEST_IS_EXECUTABLE))
            return false;
    }
    return true;
}

}  // namespace

Builder::Builder(std::string invoke_key)
    : m_invoke_key(std::move(invoke_key)), m_state(std::make_unique<StateRegistry>()) {
    // A hook that succeeds without doing anything, so first_iteration can always call m_setup.
    m_setup = [](Application&) -> Result<void> { return ok(); };
}

Result<Builder> Builder::create() {
    auto key = make_invoke_key();
    // No random bytes for the key means no Builder at all.
    if (!key)
        return key.error();
    return Builder(key.release_value());
}

// Rvalue-qualified: key, registry and hook are moved out, so the builder is spent afterwards.
Result<std::unique_ptr<Application>> Builder::build(AppContext context, const LaunchOptions& options) && {
    g_set_prgname(context.config.identifier.c_str());
    g_set_application_name(context.config.product_name.c_str());
    // No command-line options of our own, and none of GTK's either.
    if (!gtk_init_check(nullptr, nullptr))
        return Error::from_message("cannot open the display");
    end_fatally_when_the_display_goes();

    std::unique_ptr<Application> app(new Application());
    app->m_options = options;

    const WindowConfig* main = context.config.window("main");
    GObjectPtr<WebKitWebsiteDataManager> data_manager;
    // Only the "main" window's incognito flag is read here, and the one data manager serves the
    // whole context and so every window.
    if (main && main->incognito) {
        data_manager =
            GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
    } else {
        const ProfileDirs dirs = profile_dirs(context.config.identifier);
        data_manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(
            webkit_website_data_manager_new("base-data-directory", dirs.data_dir.c_str(),
                                            "base-cache-directory", dirs.cache_dir.c_str(), nullptr));
    }
    app->m_web_context = GObjectPtr<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(data_manager.get()));
    if (!app->m_web_context)
        return Error::from_message("cannot create the web context");

    configure_web_context(app->m_web_context.get());
    app->m_website_policies = make_website_policies();

    app->m_context = std::move(context);
    app->m_invoke_key = std::move(m_invoke_key);
    app->m_bridge = std::make_unique<PageBridge>(*app);
    // The unique_ptr is returned by move, so the route captures the raw pointer, which stays the
    // same.
    Application* raw = app.get();
    if (auto installed = install_asset_scheme(
            app->m_web_context.get(), app->m_context.assets,
            [raw](WebKitURISchemeRequest* request) { raw->m_bridge->handle_request(request); });
        !installed)
        return installed.error();
    // Connected before the loop runs, so the session signal is in place before any window exists.
    if (options.automation)
        enable_automation(*app);

    app->m_state = std::move(m_state);
    app->m_setup = std::move(m_setup);
    // Not running yet; run() enters it.
    app->m_loop = g_main_loop_new(nullptr, FALSE);
    return app;
}

Application::~Application() {
    // Signal sources go first, so a signal during teardown cannot call exit on a half-destroyed
    // Application.
    for (guint id : m_signal_sources)
        g_source_remove(id);
    // Windows go before the bridge and the web context they were attached to.
    m_windows.clear();
    m_bridge.reset();
    m_web_context.reset();
    if (m_loop)
        g_main_loop_unref(m_loop);
}

void Application::run(std::unique_ptr<Application> app, RunEventHook hook) {
    app->m_run_hook = std::move(hook);
    app->install_signal_sources();
    // The first iteration of the loop: before any signal or page request is handled.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
            static_cast<Application*>(data)->first_iteration();
            return G_SOURCE_REMOVE;
        },
        app.get(), nullptr);

    g_main_loop_run(app->m_loop);

    // Exit is emitted while the Application still exists, so the hook can still read its state.
    app->emit(RunEvent::Exit);
    const int code = app->m_exit_code;
    app.reset();  // clean-up: windows, web context, managed state
    // _exit runs no atexit handlers and does not flush stdio, so buffered output is flushed here
    // first.
    std::fflush(nullptr);
    ::_exit(code);
}

std::vector<std::string> Application::window_labels() const {
    std::vector<std::string> labels;
    for (const auto& w : m_windows)
        labels.push_back(w->label());
    return labels;
}

MainWindow* Application::window(std::string_view label) const {
    // Linear scan; the first window with the label wins, and an unknown label gives null.
    for (const auto& w : m_windows)
        if (w->label() == label)
            return w.get();
    return nullptr;
}

void Application::first_iteration() {
    // Windows exist before the setup hook runs, so the hook can look them up; either failure is
    // fatal.
    if (auto created = create_windows(); !created)
        fatal("Failed to setup app: " + created.error().message);
    if (auto setup = m_setup(*this); !setup)
        fatal("Failed to setup app: " + setup.error().message);
    // Dropping the hook releases its captures and stops it from running a second time.
    m_setup = nullptr;
    emit(RunEvent::Ready);
}

Result<void> Application::create_windows() {
    // Checked before any window is made; the dialog is shown and no window is created.
    if (!webkit_runtime_present(m_options.webkit_runtime_dir)) {
        show_missing_runtime_dialog();
        return Error::from_message("Could not find the WebKitGTK Runtime.");
    }
    for (const WindowConfig& config : m_context.config.windows) {
        if (!config.create)
            continue;
        if (!config.incognito) {
            // Directories are made for each window that is not incognito; every such window uses
            // the same identifier's directories.
            if (auto made = create_profile_dirs(profile_dirs(m_context.config.identifier)); !made)
                return made;
        }
        // The deque's push_back leaves earlier elements in place, so `hooks` below stays valid as
        // more windows are added.
        m_page_hooks.push_back(
            PageHooks{m_invoke_key, [this, label = config.label] { close_from_page(label); }});
        const PageHooks* hooks = &m_page_hooks.back();
        ViewOptions view_options{
            m_options.automation, m_options.report_load_finished, m_website_policies.get(),
            [this, hooks, label = config.label](WebKitWebView* view, GtkWindow* window) {
                // Before configure_web_view: media requests are answered
                // here, before its prompt for the other permissions.
                configure_media_capture(view, m_options.test_hooks ? MockCapture::On : MockCapture::Off);
                configure_web_view(view, window, hooks);
                m_bridge->attach(view, label);
            }};
        auto window =
            MainWindow::create(config, m_context.default_window_icon, m_web_context.get(), view_options,
                               start_uri(config), [this](MainWindow& w) { on_window_destroyed(w); });
        // A failure returns at once; windows made before it stay in m_windows.
        if (!window)
            return window.error();
        m_windows.push_back(window.release_value());
    }
    return ok();
}

// A page's own close request: the window closes through the usual chain, once the script
// message that asked for it has been handled.
void Application::close_from_page(const std::string& label) {
    // Looked up by label at call time, so a window that is already gone gives a null URI and
    // nothing happens.
    MainWindow* target = window(label);
    const char* uri = target ? webkit_web_view_get_uri(target->view()) : nullptr;
    const std::string local = std::string(kLocalOrigin) + "/";
    // Only a page currently on the local origin (a URI starting with kLocalOrigin + "/") may close
    // its window; a page that navigated elsewhere is ignored.
    if (!uri || !g_str_has_prefix(uri, local.c_str()))
        return;
    struct Pending {
        Application* app;
        std::string label;
    };
    // The label is copied into a heap Pending, freed by the destroy notify even if the source
    // never runs; the window is looked up again when it fires.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* pending = static_cast<Pending*>(data);
            if (MainWindow* w = pending->app->window(pending->label))
                w->request_close();
            return G_SOURCE_REMOVE;
        },
        new Pending{this, label}, [](gpointer data) { delete static_cast<Pending*>(data); });
}

void Application::on_window_destroyed(MainWindow& window) {
    // Matched by address, since labels are not checked to be unique.
    auto it =
        std::find_if(m_windows.begin(), m_windows.end(), [&](const auto& w) { return w.get() == &window; });
    if (it != m_windows.end())
        m_windows.erase(it);
    // Quits with m_exit_code, which exit() may have set beforehand, else 0.
    if (m_windows.empty()) {
        emit(RunEvent::ExitRequested);
        quit(m_exit_code);
    }
}

void Application::exit(int code) {
    // Recorded first so that on_window_destroyed, reached through destroy, quits with this code.
    m_exit_code = code;
    if (m_windows.empty()) {
        quit(code);
        return;
    }
    // Destroying the last window ends the loop through on_window_destroyed.
    std::vector<MainWindow*> windows;
    // Pointers are copied because each destroy may erase from m_windows through
    // on_window_destroyed, which would spoil iteration over the vector itself.
    for (const auto& w : m_windows)
        windows.push_back(w.get());
    for (MainWindow* w : windows)
        w->destroy();
}

void Application::quit(int code) {
    // Later calls do nothing, so the first code is kept and the loop is quit once.
    if (m_quitting)
        return;
    m_quitting = true;
    m_exit_code = code;
    g_main_loop_quit(m_loop);
}

void Application::emit(RunEvent event) {
    if (m_run_hook)
        m_run_hook(*this, event);
}

void Application::install_signal_sources() {
    for (int signum : {SIGINT, SIGTERM, SIGHUP}) {
        // Each of these signals calls exit(0); G_SOURCE_CONTINUE keeps the handler, so a repeated
        // signal calls exit again.
        m_signal_sources.push_back(g_unix_signal_add(
            signum,
            [](gpointer data) -> gboolean {
                static_cast<Application*>(data)->exit(0);
                return G_SOURCE_CONTINUE;
            },
            this));
    }
    if (m_options.test_hooks) {
        m_signal_sources.push_back(g_unix_signal_add(
            SIGUSR1,
            [](gpointer) -> gboolean {
                GtkSettings* settings = gtk_settings_get_default();
                gboolean dark = FALSE;
                g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
                // Reads the current preference and writes its negation.
                g_object_set(settings, "gtk-application-prefer-dark-theme", !dark, nullptr);
                return G_SOURCE_CONTINUE;
            },
            this));
        // SIGUSR2: the same through the theme's name, as a desktop's dark theme sets it.
        m_signal_sources.push_back(g_unix_signal_add(
            SIGUSR2,
            [](gpointer) -> gboolean {
                GtkSettings* settings = gtk_settings_get_default();
                g_autofree char* theme = nullptr;
                g_object_get(settings, "gtk-theme-name", &theme, nullptr);
                // A theme name ending in "-dark" counts as dark and switches to "Adwaita"; any
                // other name, or none, switches to "Adwaita-dark".
                const bool dark = theme && g_str_has_suffix(theme, "-dark");
                g_object_set(settings, "gtk-theme-name", dark ? "Adwaita" : "Adwaita-dark", nullptr);
                return G_SOURCE_CONTINUE;
            },
            this));
    }
}

}  // namespace orvane::app
