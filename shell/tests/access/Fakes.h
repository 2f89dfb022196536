/*
 * Test doubles for the access tests: a fixed set of windows and monitors, fixed app and path
 * facts, and TestShell. TestShell wires together an AccessAuthority, a CommandBridge with small
 * limits whose log is kept in memory, and every built-in handler. Events the handlers emit are
 * only collected in delivered; tests that need them push them into the channel store themselves.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lib/access/Builtins.h"

namespace orvane::access::testing {

// One window "main" with one webview, on two monitors.
class FakeWindowFacts final : public WindowFacts {
public:
    FakeWindowFacts() {
        MonitorInfo left{"DP-1", {0, 0}, {1920, 1080}, {0, 32}, {1920, 1048}, 1.0};
        // The right monitor begins at x 1920, where the left one ends, and reports scale 2 against
        // the left one's 1.
        MonitorInfo right{"HDMI-1", {1920, 0}, {2560, 1440}, {1920, 0}, {2560, 1440}, 2.0};
        m_monitors = {left, right};
        WindowInfo main;
        main.label = "main";
        main.title = "Orvane AI 管理";
        // The inner area sits 10 pixels right of and 40 pixels below the outer position, inside an
        // outer size that is 20 wider and 50 taller.
        main.inner_position = {110, 140};
        main.outer_position = {100, 100};
        main.inner_size = {1440, 900};
        main.outer_size = {1460, 950};
        main.scale_factor = 1.0;
        main.theme = Theme::Dark;
        main.focused = true;
        main.current_monitor = left;
        m_windows["main"] = main;
    }

    std::vector<std::string> window_labels() const override { return {"main"}; }
    std::optional<WindowInfo> window(std::string_view label) const override {
        const auto it = m_windows.find(std::string(label));
        if (it == m_windows.end())
            return std::nullopt;
        return it->second;
    }
    // One webview, labelled main in window main, the size of the window's inner area.
    std::vector<WebviewInfo> webviews() const override { return {{"main", "main", {0, 0}, {1440, 900}}}; }
    std::vector<MonitorInfo> monitors() const override { return m_monitors; }
    std::optional<MonitorInfo> primary_monitor() const override { return m_monitors.front(); }
    // The negative y places the cursor above the top edge of both monitors.
    std::optional<PixelPosition> cursor_position() const override { return PixelPosition{5, -7}; }
    Result<void> toggle_maximize(std::string_view label) override {
        // operator[] adds a default entry for an unknown label, so this toggle returns ok for any
        // label.
        m_windows[std::string(label)].maximized = !m_windows[std::string(label)].maximized;
        return ok();
    }
    Result<void> toggle_devtools(std::string_view) override {
        return Error::from_message("the developer tools are not available in this build");
    }

private:
    std::map<std::string, WindowInfo> m_windows;
    std::vector<MonitorInfo> m_monitors;
};

inline AppInfo test_app_info() {
    return AppInfo{"Orvane AI 管理", "1.2.0", "com.velmor.orvane-ai", std::nullopt};
}

inline PathEnvironment test_paths() {
    PathEnvironment env;
    env.identifier = "com.velmor.orvane-ai";
    env.home = "/home/ada";
    env.config_home = "/home/ada/.config";
    env.data_home = "/home/ada/.local/share";
    env.cache_home = "/home/ada/.cache";
    env.runtime_dir = "/run/user/1000";
    env.user_dirs = {{"DOWNLOAD", "/home/ada/下载"}, {"DESKTOP", "/home/ada/Desktop"}};
    env.executable_dir = "/usr/bin";
    env.resource_dir = "/usr/bin";
    env.temp_dir = "/tmp";
    env.bin_home = "/home/ada/.local/bin";
    env.cwd = "/home/ada/work";
    return env;
}

// A bridge with every built-in handler over the fakes; `delivered` collects events.
struct TestShell {
    // Declared before bridge, which is built from it. Members are built in declaration order, so
    // the authority, log and delivered must come first.
    AccessAuthority authority = AccessAuthority::create();
    std::vector<std::string> log;
    std::vector<EventDelivery> delivered;
    std::shared_ptr<FakeWindowFacts> windows = std::make_shared<FakeWindowFacts>();
    CommandBridge bridge;
    // Starts empty and is assigned in the constructor body, because install_builtin_handlers needs
    // the finished bridge.
    BuiltinHandlers handlers;

    // The default key equals kKey in the bridge tests, so their requests pass the key check. The
    // limits set here are the ones those tests push against. The log lambda captures this, so a
    // moved or copied TestShell would still log into the original.
    explicit TestShell(std::string key = "0123456789abcdefghij")
        : bridge(authority, std::move(key),
                 BridgeOptions{.max_body_bytes = 1u << 20,
                               .max_key_bytes = 1024,
                               .max_json_depth = 64,
                               .max_args_header_bytes = kMaxArgumentsHeaderBytes,
                               .log = [this](std::string_view l) { log.emplace_back(l); }}) {
        // The event sink appends each delivery to delivered. The last two services are passed as
        // null.
        handlers = install_builtin_handlers(
            bridge,
            BuiltinServices{test_app_info(), test_paths(), windows,
                            [this](const EventDelivery& d) { delivered.push_back(d); }, nullptr, nullptr});
    }
};

// A local page in window and webview main. The path in the frame URL does not affect the local
// check.
inline const Caller kLocalMain{"main", "main", "orvane://localhost/tools/pictoloom"};

}  // namespace orvane::access::testing
