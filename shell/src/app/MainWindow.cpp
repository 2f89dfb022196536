/*
 * Builds one top-level GTK window from a WindowConfig, with a WebKit view inside an overlay that
 * also carries a NoticeBar, then starts the view's first navigation. `create` checks the icon
 * before any widget exists, applies appearance and geometry, and connects the destroy, close and,
 * for bench builds, load signals with the raw object as their data. The window's "destroy" signal
 * is the single point of teardown: it sets `m_destroyed`, drops the process watch and calls the
 * owner's callback, which may delete the object. After that, `request_close`, `destroy` and
 * `present` do nothing, and the destructor only disconnects handlers instead of destroying the
 * window a second time.
 */
#include "app/MainWindow.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cmath>
#include <utility>

#include "app/LoadReport.h"
#include "app/WebviewSetup.h"
#include "lib/SingleInstance.h"

namespace orvane::app {

namespace {

// Accepts only tightly packed 8-bit RGBA with no row padding. For example, a 32×32 icon must bring
// exactly 32·32·4 = 4096 bytes; a zero side or any other size is an error.
Result<GObjectPtr<GdkPixbuf>> pixbuf_from_icon(const Icon& icon) {
    // The product is formed in size_t, so the byte count is not computed in the narrower type of
    // the width field.
    const std::size_t expected = std::size_t{icon.width} * icon.height * 4;
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != expected)
        return Error::from_message("the window icon is malformed");
    // g_bytes_new copies the pixels, so the pixbuf does not depend on how long `icon` lives; the
    // auto pointer drops only this function's reference.
    g_autoptr(GBytes) bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    // The rowstride is width·4 because rows are packed; TRUE marks the fourth byte of each pixel
    // as alpha.
    auto* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                             static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
    if (!pixbuf)
        return Error::from_message("cannot make the window icon");
    return GObjectPtr<GdkPixbuf>::adopt(pixbuf);
}

// Rounds to the nearest integer, with halves going away from zero; for example, 799.5 becomes 800
// and 799.4 becomes 799.
int logical(double pixels) {
    return static_cast<int>(std::lround(pixels));
}

void apply_geometry(GtkWindow* window, const WindowConfig& config) {
    gtk_window_set_default_size(window, logical(config.width), logical(config.height));
    GdkGeometry geometry{};
    int hints = 0;
    // Setting either minimum turns on the min-size hint; the unset side becomes 0, so it does not
    // constrain the window.
    if (config.min_width || config.min_height) {
        geometry.min_width = logical(config.min_width.value_or(0));
        geometry.min_height = logical(config.min_height.value_or(0));
        hints |= GDK_HINT_MIN_SIZE;
    }
    // An unset side gets G_MAXSHORT, so only the given dimension limits the window. For example, a
    // max_width of 1200 alone gives 1200 × 32767.
    if (config.max_width || config.max_height) {
        geometry.max_width = config.max_width ? logical(*config.max_width) : G_MAXSHORT;
        geometry.max_height = config.max_height ? logical(*config.max_height) : G_MAXSHORT;
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints)
        gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
    gtk_window_set_resizable(window, config.resizable);
    // Centering wins over a position, and a position is used only when both x and y are given.
    if (config.center)
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    else if (config.x && config.y)
        gtk_window_move(window, logical(*config.x), logical(*config.y));
}

void apply_appearance(GtkWindow* window, const WindowConfig& config) {
    // The title is set once; the page's document title never reaches the window.
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_deletable(window, config.closable);
    gtk_window_set_keep_above(window, config.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
    gtk_window_set_accept_focus(window, config.focusable);
    // Maximize and fullscreen are both requested when both are set.
    if (config.maximized)
        gtk_window_maximize(window);
    if (config.fullscreen)
        gtk_window_fullscreen(window);
}

}  // namespace

// The icon is converted first, so a malformed icon returns before any window or view has been
// created.
Result<std::unique_ptr<MainWindow>> MainWindow::create(const WindowConfig& config, const Icon& icon,
                                                       WebKitWebContext* context, const ViewOptions& options,
                                                       const std::string& start_uri,
                                                       DestroyedCallback on_destroyed) {
    auto pixbuf = pixbuf_from_icon(icon);
    if (!pixbuf)
        return pixbuf.error();

    // The constructor is private, so `new` is used directly instead of make_unique.
    std::unique_ptr<MainWindow> self(new MainWindow());
    self->m_label = config.label;
    self->m_on_destroyed = std::move(on_destroyed);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!window)
        return Error::from_message("cannot create the window '" + config.label + "'");
    self->m_window = GObjectPtr<GtkWidget>::ref(window);
    GtkWindow* gtk_window = GTK_WINDOW(window);
    apply_appearance(gtk_window, config);
    apply_geometry(gtk_window, config);
    gtk_window_set_icon(gtk_window, pixbuf.value().get());

    // Two calls are needed because "website-policies" is passed only when a policies object
    // exists; the properties are otherwise identical.
    auto* view =
        options.website_policies
            ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation",
                           options.controlled_by_automation ? TRUE : FALSE, "website-policies",
                           options.website_policies, nullptr)
            : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation",
                           options.controlled_by_automation ? TRUE : FALSE, nullptr);
    // On this early return `self` is destroyed. Its destructor finds `m_destroyed` false and no
    // destroy handler, so it destroys the window that was already built.
    if (!view || !WEBKIT_IS_WEB_VIEW(view)) {
        show_missing_runtime_dialog();
        return Error::from_message("cannot create the webview of the window '" + config.label + "'");
    }
    self->m_view = GObjectPtr<WebKitWebView>::ref(WEBKIT_WEB_VIEW(view));
    WebKitWebView* web_view = self->m_view.get();

    // Runs before the load at the end, so the settings and scripts it attaches already apply to
    // the first document.
    if (options.attach)
        options.attach(web_view, gtk_window);

    // The notice bar lies over the view, so the page keeps its size when a notice shows.
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(web_view));
    self->m_notices = std::make_unique<NoticeBar>();
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), self->m_notices->widget());
    // Stores the bar on the view, so handlers that only have the view can find it with
    // NoticeBar::of; the destructor clears it again.
    NoticeBar::attach_to(G_OBJECT(web_view), self->m_notices.get());
    gtk_container_add(GTK_CONTAINER(window), overlay);
    self->m_process_watch = std::make_unique<WebProcessWatch>(web_view, *self->m_notices, start_uri);

    // The signal handlers get this raw pointer. It stays valid because the destructor disconnects
    // them before the object goes.
    MainWindow* raw = self.get();
    self->m_destroy_handler = g_signal_connect_swapped(
        window, "destroy", G_CALLBACK(+[](MainWindow* w) { w->on_destroyed(); }), raw);
    // The page's own close request (and a WebDriver "close window") goes the same way as the
    // window manager's.
    self->m_close_handler = g_signal_connect_swapped(
        web_view, "close", G_CALLBACK(+[](MainWindow* w) { w->request_close(); }), raw);
    if (options.report_load_finished) {
        self->m_load_handler =
            g_signal_connect(web_view, "load-changed", G_CALLBACK(report_load_finished), nullptr);
        install_startup_probe(web_view);
    }

    // Navigation starts before the window is shown; an invisible window still loads its page.
    webkit_web_view_load_uri(web_view, start_uri.c_str());

    if (config.visible) {
        gtk_widget_show_all(window);
        // Focus is requested only for a visible window.
        if (config.focus)
            gtk_window_present(gtk_window);
    }
    return self;
}

MainWindow::~MainWindow() {
    // The process watch goes first, so tearing down the view cannot make it reload the page.
    m_process_watch.reset();
    if (m_view) {
        // Clears the view's pointer to the bar before `m_notices` is freed, so a late lookup
        // through the view finds null rather than a freed bar.
        NoticeBar::attach_to(G_OBJECT(m_view.get()), nullptr);
        if (m_close_handler)
            g_signal_handler_disconnect(m_view.get(), m_close_handler);
        if (m_load_handler)
            g_signal_handler_disconnect(m_view.get(), m_load_handler);
    }
    // The destroy handler is disconnected first, so the gtk_widget_destroy below cannot run
    // on_destroyed, and with it the owner's callback, on an object already being destructed.
    if (m_window && m_destroy_handler)
        g_signal_handler_disconnect(m_window.get(), m_destroy_handler);
    if (m_window && !m_destroyed)
        gtk_widget_destroy(m_window.get());
}

void MainWindow::request_close() {
    // gtk_window_close emits delete-event as a window-manager close would; the resulting destroy
    // then reaches on_destroyed.
    if (!m_destroyed)
        gtk_window_close(window());
}

// This ends in the "destroy" signal, so on_destroyed and the owner's callback run from within this
// call.
void MainWindow::destroy() {
    if (!m_destroyed)
        gtk_widget_destroy(m_window.get());
}

void MainWindow::present(const std::string& startup_id) {
    if (m_destroyed)
        return;
    GtkWindow* gtk_window = window();
    if (!startup_id.empty())
        gtk_window_set_startup_id(gtk_window, startup_id.c_str());
    // Without a usable time from the startup id, GDK_CURRENT_TIME is the fallback, and the X11
    // branch below may replace it.
    guint32 time = startup_time(startup_id).value_or(GDK_CURRENT_TIME);
#ifdef GDK_WINDOWING_X11
    // A start from a terminal brings no launch time. GTK's stand-in for it is the user's last
    // action in this window, which is older than the focus another window took since, so the
    // focus would stay there; the request is the user's own, made just now, so now is its time.
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(gtk_window));
    if (time == GDK_CURRENT_TIME && native && GDK_IS_X11_WINDOW(native))
        time = gdk_x11_get_server_time(native);
#endif
    gtk_window_present_with_time(gtk_window, time);
}

void MainWindow::on_destroyed() {
    // The guard makes a second destroy emission harmless.
    if (m_destroyed)
        return;
    // All member work is done before the callback, because the callback may delete this object and
    // nothing may touch it afterwards.
    m_destroyed = true;
    m_process_watch.reset();
    if (m_on_destroyed)
        m_on_destroyed(*this);  // may delete this
}

}  // namespace orvane::app
