/*
 * Exposes GTK window, webview and monitor state to the access layer's WindowFacts interface,
 * reading through the Application it is given.
 */
#pragma once

#include "lib/access/WindowFacts.h"

namespace orvane::app {

class Application;

// What the window and webview commands read, from GTK. Main thread only.
class GtkWindowFacts final : public access::WindowFacts {
public:
    explicit GtkWindowFacts(Application& app) : m_app(app) {}

    std::vector<std::string> window_labels() const override;
    std::optional<access::WindowInfo> window(std::string_view label) const override;
    std::vector<access::WebviewInfo> webviews() const override;
    std::vector<access::MonitorInfo> monitors() const override;
    std::optional<access::MonitorInfo> primary_monitor() const override;
    std::optional<access::PixelPosition> cursor_position() const override;
    Result<void> toggle_maximize(std::string_view label) override;
    Result<void> toggle_devtools(std::string_view label) override;

private:
    // Only a reference is held, so the Application must outlive this object.
    Application& m_app;
};

}  // namespace orvane::app
