#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/EmbeddedAssets.h"
#include "lib/Result.h"
#include "lib/access/Authority.h"

namespace orvane {

struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;
    std::string text() const;  // "1.2.0"
    friend bool operator==(const Version&, const Version&) = default;
};

enum class WindowTheme { Light, Dark };

// The window definition, typed; std::nullopt stands for "none".
struct WindowConfig {
    std::string label;
    bool create = true;
    std::string url;  // a path of the local origin, e.g. "index.html"
    std::string title;
    double width = 0, height = 0;
    std::optional<double> min_width, min_height, max_width, max_height;
    std::optional<double> x, y;
    bool center = false;
    bool resizable = true, maximizable = true, minimizable = true, closable = true;
    bool decorations = true, shadow = true;
    bool visible = true, focus = true, focusable = true;
    bool fullscreen = false, maximized = false, transparent = false, always_on_top = false,
         skip_taskbar = false;
    std::optional<WindowTheme> theme;  // none: follow the system setting
    bool drag_drop_enabled = false;
    bool zoom_hotkeys_enabled = false;
    std::optional<bool> devtools;  // none: not available in this build
    bool general_autofill_enabled = true;
    bool incognito = false;
    bool use_https_scheme = false;
    std::optional<std::string> user_agent, additional_browser_args, data_directory, proxy_url,
        background_color;
};

struct AppConfig {
    std::string product_name;
    Version version;
    std::string identifier;
    std::string dev_url;                             // development builds only; never used by this build
    std::string frontend_dist;                       // as configured, relative to the shell's directory
    std::optional<std::string> csp;                  // none: no policy, no extra headers
    std::optional<std::string> tray_icon;            // none
    std::optional<std::string> webview_runtime_dir;  // none: the installed runtime
    bool plugin_settings = false;                    // none
    bool with_global_script = false;                 // none: no global API object in pages
    bool page_isolation = false;                     // none: pages talk to the shell directly
    std::vector<std::string> bundle_icons;
    std::vector<WindowConfig> windows;

    const WindowConfig* window(std::string_view label) const;
};

struct PackageInfo {
    std::string name;
    Version version;
    std::string authors, description, package_name;
};

// Four 8-bit channels per pixel (R, G, B, A), alpha straight, rows from the top.
struct Icon {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

// The access-control tables: the permission manifests and the resolved command grants.
using RuntimeAuthority = access::AccessAuthority;

struct AppContext {
    AppConfig config;
    PackageInfo package;
    std::optional<Icon> app_icon;  // none
    Icon default_window_icon;
    RuntimeAuthority authority;
    EmbeddedAssets assets;
};

// The compiled-in values (generated at build time from shell/config/).
AppConfig compiled_app_config();
PackageInfo compiled_package_info();
Icon compiled_default_window_icon();

AppContext build_generated_context(EmbeddedAssets assets);
AppContext context_thread_body(EmbeddedAssets assets);

inline constexpr std::size_t kContextThreadStackSize = std::size_t{8} * 1024 * 1024;  // 8,388,608 B

// Runs context_thread_body on a thread of its own with an 8 MiB stack and joins it at once.
// Errors: "unable to create thread with 8MiB stack: <system error>", or one line saying the
// generated application context failed during its creation.
Result<AppContext> build_context_on_thread(EmbeddedAssets assets);

namespace detail {
// The same with the body and stack size injectable, for tests.
Result<AppContext> run_context_thread(std::function<AppContext()> body, std::size_t stack_size);
}  // namespace detail

}  // namespace orvane
