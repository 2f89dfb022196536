/*
 * Answers window, webview, monitor and cursor queries by reading GTK and GDK state for the
 * Application's windows. GDK's logical coordinates become physical pixels by multiplying them by
 * the scale factor. Each call looks windows up by label, so a label that no longer names a window
 * yields nullopt or an error.
 */
#include "app/GtkWindowFacts.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "app/Application.h"

namespace orvane::app {

using access::MonitorInfo;
using access::PixelPosition;
using access::PixelSize;

namespace {

constexpr const char* kDevtoolsUnavailable = "the developer tools are not available in this build";

// Converts to 32 bits before multiplying; an x of 100 at scale 2 becomes 200.
std::int32_t scaled(int value, int scale) {
    return static_cast<std::int32_t>(value) * scale;
}

// Negative extents are clamped to 0 before scaling, so a width of -5 gives 0 instead of wrapping
// to a huge unsigned value.
PixelSize scaled_size(int width, int height, int scale) {
    return {static_cast<std::uint32_t>(std::max(0, width) * scale),
            static_cast<std::uint32_t>(std::max(0, height) * scale)};
}

// The full geometry and the work area are scaled separately by the monitor's own factor.
MonitorInfo monitor_info(GdkMonitor* monitor) {
    MonitorInfo info;
    if (const char* model = gdk_monitor_get_model(monitor))
        info.name = model;
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    info.position = {scaled(area.x, scale), scaled(area.y, scale)};
    info.size = scaled_size(area.width, area.height, scale);
    gdk_monitor_get_workarea(monitor, &area);
    info.work_area_position = {scaled(area.x, scale), scaled(area.y, scale)};
    info.work_area_size = scaled_size(area.width, area.height, scale);
    info.scale_factor = scale;
    return info;
}

// Dark when GTK's prefer-dark setting is on or the theme name ends in "-dark", as "Adwaita-dark"
// does.
bool prefers_dark() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return false;
    gboolean dark = FALSE;
    g_autofree char* theme = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme, nullptr);
    return dark || (theme && g_str_has_suffix(theme, "-dark"));
}

}  // namespace

std::vector<std::string> GtkWindowFacts::window_labels() const {
    return m_app.window_labels();
}

std::optional<access::WindowInfo> GtkWindowFacts::window(std::string_view label) const {
    MainWindow* main = m_app.window(label);
    if (!main)
        return std::nullopt;
    GtkWindow* window = main->window();
    GtkWidget* widget = GTK_WIDGET(window);
    access::WindowInfo info;
    info.label = main->label();
    if (const char* title = gtk_window_get_title(window))
        info.title = title;
    const int scale = gtk_widget_get_scale_factor(widget);
    info.scale_factor = scale;
    info.theme = prefers_dark() ? access::Theme::Dark : access::Theme::Light;
    info.closable = gtk_window_get_deletable(window);
    info.decorated = gtk_window_get_decorated(window);
    info.focused = gtk_window_is_active(window);
    info.resizable = gtk_window_get_resizable(window);
    // Maximizable simply mirrors resizable.
    info.maximizable = info.resizable;
    info.maximized = gtk_window_is_maximized(window);
    info.visible = gtk_widget_get_visible(widget);
    info.enabled = gtk_widget_get_sensitive(widget);
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    // Both sizes start as the client size; the outer size is replaced by the frame extents once
    // the window has a GdkWindow.
    info.inner_size = info.outer_size = scaled_size(width, height, scale);
    // Without a GdkWindow, the state flags and positions keep their defaults and no monitor is
    // set.
    if (GdkWindow* gdk = gtk_widget_get_window(widget)) {
        const GdkWindowState state = gdk_window_get_state(gdk);
        info.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
        info.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
        info.always_on_top = state & GDK_WINDOW_STATE_ABOVE;
        int x = 0, y = 0;
        gdk_window_get_origin(gdk, &x, &y);
        info.inner_position = {scaled(x, scale), scaled(y, scale)};
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdk, &frame);
        info.outer_position = {scaled(frame.x, scale), scaled(frame.y, scale)};
        info.outer_size = scaled_size(frame.width, frame.height, scale);
        if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk))
            info.current_monitor = monitor_info(monitor);
    }
    return info;
}

std::vector<access::WebviewInfo> GtkWindowFacts::webviews() const {
    std::vector<access::WebviewInfo> views;
    // Each window contributes its one view, whose label is the window's label used for both name
    // fields.
    for (const std::string& label : m_app.window_labels()) {
        MainWindow* main = m_app.window(label);
        if (!main)
            continue;
        GtkWidget* view = GTK_WIDGET(main->view());
        const int scale = gtk_widget_get_scale_factor(view);
        GtkAllocation allocation{};
        gtk_widget_get_allocation(view, &allocation);
        views.push_back({label,
                         label,
                         {scaled(allocation.x, scale), scaled(allocation.y, scale)},
                         scaled_size(allocation.width, allocation.height, scale)});
    }
    return views;
}

std::vector<MonitorInfo> GtkWindowFacts::monitors() const {
    std::vector<MonitorInfo> all;
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return all;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, i))
            all.push_back(monitor_info(monitor));
    return all;
}

std::optional<MonitorInfo> GtkWindowFacts::primary_monitor() const {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    // Falls back to the first monitor when the display names no primary one.
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return std::nullopt;
    return monitor_info(monitor);
}

std::optional<PixelPosition> GtkWindowFacts::cursor_position() const {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return std::nullopt;
    GdkScreen* screen = nullptr;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, &screen, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    // Scales by the monitor under the pointer, or by 1 when the point is on none.
    const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    return PixelPosition{scaled(x, scale), scaled(y, scale)};
}

Result<void> GtkWindowFacts::toggle_maximize(std::string_view label) {
    MainWindow* main = m_app.window(label);
    if (!main)
        return Error::from_message("window not found: " + std::string(label));
    if (gtk_window_is_maximized(main->window()))
        gtk_window_unmaximize(main->window());
    else
        gtk_window_maximize(main->window());
    return ok();
}

// Always fails, whatever the label.
Result<void> GtkWindowFacts::toggle_devtools(std::string_view) {
    // The webview is made with developer extras off.
    return Error::from_message(kDevtoolsUnavailable);
}

}  // namespace orvane::app
