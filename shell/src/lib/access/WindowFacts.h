#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/Result.h"

namespace orvane::access {

// Physical pixels, as the window system reports them.
struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
struct PixelPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct MonitorInfo {
    std::optional<std::string> name;
    PixelPosition position;
    PixelSize size;
    PixelPosition work_area_position;
    PixelSize work_area_size;
    double scale_factor = 1.0;
};

enum class Theme { Light, Dark };

struct WindowInfo {
    std::string label;
    std::string title;
    PixelPosition inner_position, outer_position;
    PixelSize inner_size, outer_size;
    double scale_factor = 1.0;
    Theme theme = Theme::Light;
    bool always_on_top = false, closable = true, decorated = true, enabled = true, focused = false,
         fullscreen = false, maximizable = true, maximized = false, minimizable = true, minimized = false,
         resizable = true, visible = true;
    std::optional<MonitorInfo> current_monitor;
};

struct WebviewInfo {
    std::string label;
    std::string window_label;
    PixelPosition position;  // within its window
    PixelSize size;
};

// What the window and webview commands read from the window system, and the two things they
// may do. The GTK layer implements it on the main thread.
class WindowFacts {
public:
    virtual ~WindowFacts() = default;

    virtual std::vector<std::string> window_labels() const = 0;
    virtual std::optional<WindowInfo> window(std::string_view label) const = 0;
    virtual std::vector<WebviewInfo> webviews() const = 0;
    virtual std::vector<MonitorInfo> monitors() const = 0;
    virtual std::optional<MonitorInfo> primary_monitor() const = 0;
    virtual std::optional<PixelPosition> cursor_position() const = 0;

    virtual Result<void> toggle_maximize(std::string_view window_label) = 0;
    virtual Result<void> toggle_devtools(std::string_view webview_label) = 0;
};

}  // namespace orvane::access
