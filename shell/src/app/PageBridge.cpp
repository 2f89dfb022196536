#include "app/PageBridge.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/Application.h"
#include "lib/AssetServing.h"
#include "lib/access/Encoding.h"

namespace orvane::app {

namespace {

using access::MonitorInfo;
using access::PixelPosition;
using access::PixelSize;

// Enough for every call a page may leave unanswered; older ones are failed to free them.
constexpr std::size_t kMaxHeldCalls = 64;
constexpr const char* kPayloadHeader = "Orvane-Payload";
// Three encoded bytes per character at most, for the transport's 1 MiB of JSON text.
constexpr std::size_t kMaxPayloadBytes = std::size_t{3} * 1024 * 1024;
constexpr const char* kDevtoolsUnavailable = "the developer tools are not available in this build";

std::int32_t scaled(int value, int scale) {
    return static_cast<std::int32_t>(value) * scale;
}

PixelSize scaled_size(int width, int height, int scale) {
    return {static_cast<std::uint32_t>(std::max(0, width) * scale),
            static_cast<std::uint32_t>(std::max(0, height) * scale)};
}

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

bool prefers_dark() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return false;
    gboolean dark = FALSE;
    g_autofree char* theme = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme, nullptr);
    return dark || (theme && g_str_has_suffix(theme, "-dark"));
}

// What the window and webview commands read, from GTK.
class GtkWindowFacts final : public access::WindowFacts {
public:
    explicit GtkWindowFacts(Application& app) : m_app(app) {}

    std::vector<std::string> window_labels() const override { return m_app.window_labels(); }

    std::optional<access::WindowInfo> window(std::string_view label) const override {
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
        info.maximizable = info.resizable;
        info.maximized = gtk_window_is_maximized(window);
        info.visible = gtk_widget_get_visible(widget);
        info.enabled = gtk_widget_get_sensitive(widget);
        int width = 0, height = 0;
        gtk_window_get_size(window, &width, &height);
        info.inner_size = info.outer_size = scaled_size(width, height, scale);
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

    std::vector<access::WebviewInfo> webviews() const override {
        std::vector<access::WebviewInfo> views;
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

    std::vector<MonitorInfo> monitors() const override {
        std::vector<MonitorInfo> all;
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return all;
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
            if (GdkMonitor* monitor = gdk_display_get_monitor(display, i))
                all.push_back(monitor_info(monitor));
        return all;
    }

    std::optional<MonitorInfo> primary_monitor() const override {
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
        if (!monitor && display && gdk_display_get_n_monitors(display) > 0)
            monitor = gdk_display_get_monitor(display, 0);
        if (!monitor)
            return std::nullopt;
        return monitor_info(monitor);
    }

    std::optional<PixelPosition> cursor_position() const override {
        GdkDisplay* display = gdk_display_get_default();
        GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!pointer)
            return std::nullopt;
        GdkScreen* screen = nullptr;
        int x = 0, y = 0;
        gdk_device_get_position(pointer, &screen, &x, &y);
        GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
        const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
        return PixelPosition{scaled(x, scale), scaled(y, scale)};
    }

    Result<void> toggle_maximize(std::string_view label) override {
        MainWindow* main = m_app.window(label);
        if (!main)
            return Error::from_message("window not found: " + std::string(label));
        if (gtk_window_is_maximized(main->window()))
            gtk_window_unmaximize(main->window());
        else
            gtk_window_maximize(main->window());
        return ok();
    }

    Result<void> toggle_devtools(std::string_view) override {
        // The webview is made with developer extras off.
        return Error::from_message(kDevtoolsUnavailable);
    }

private:
    Application& m_app;
};

class PixbufDecoder final : public access::ImageDecoder {
public:
    Result<access::DecodedImage> decode(std::string_view bytes) override {
        g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
        g_autoptr(GError) error = nullptr;
        if (!gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                     &error) ||
            !gdk_pixbuf_loader_close(loader, &error))
            return Error::from_message(std::string("cannot decode the image: ") +
                                       (error ? error->message : "unknown format"));
        GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (!pixbuf)
            return Error::from_message("cannot decode the image");
        return to_rgba(pixbuf);
    }

    Result<access::DecodedImage> decode_file(const std::string& path) override {
        g_autoptr(GError) error = nullptr;
        g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
        if (!pixbuf)
            return Error::from_message("cannot read the image " + path + ": " +
                                       (error ? error->message : "unknown format"));
        return to_rgba(pixbuf);
    }

private:
    static Result<access::DecodedImage> to_rgba(GdkPixbuf* source) {
        g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_add_alpha(source, FALSE, 0, 0, 0);
        if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_n_channels(pixbuf) != 4)
            return Error::from_message("cannot convert the image to RGBA");
        access::DecodedImage image;
        image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
        image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
        image.rgba.reserve(std::size_t{image.width} * image.height * 4);
        for (std::uint32_t row = 0; row < image.height; ++row)
            image.rgba.append(reinterpret_cast<const char*>(pixels + std::size_t(row) * stride),
                              std::size_t{image.width} * 4);
        return image;
    }
};

// The arguments travel percent-encoded in a header and the request body is never read: WebKit's
// UI process crashes on reading a body that holds a Blob or a File, and a page chooses its body.
std::string read_arguments(const access::Headers& headers) {
    const std::string* payload = access::find_header(headers, kPayloadHeader);
    if (!payload || payload->size() > kMaxPayloadBytes)
        return {};
    return access::percent_decode(*payload).value_or(std::string{});
}

// The still percent-encoded path of orvane://ipc/<path>[?…][#…].
std::string raw_path(std::string_view uri) {
    const auto scheme_end = uri.find("://");
    if (scheme_end == std::string_view::npos)
        return {};
    std::string_view rest = uri.substr(scheme_end + 3);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos)
        return {};
    rest = rest.substr(slash);
    return std::string(rest.substr(0, rest.find_first_of("?#")));
}

void respond(WebKitURISchemeRequest* request, const access::BridgeAnswer& answer) {
    auto* body = new std::string(answer.body);
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes))));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                          soup_status_get_phrase(static_cast<guint>(answer.status)));
    if (!answer.content_type.empty())
        webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

access::AppInfo app_info(const AppContext& context) {
    access::AppInfo info;
    info.name = context.package.name;
    info.version = context.package.version.text();
    info.identifier = context.config.identifier;
    return info;
}

}  // namespace

PageBridge::PageBridge(Application& app) : m_app(app), m_bridge(app.context().authority, app.invoke_key()) {
    access::BuiltinServices services;
    services.app = app_info(app.context());
    services.paths = access::PathEnvironment::from_process(app.context().config.identifier);
    services.windows = std::make_shared<GtkWindowFacts>(app);
    services.images = std::make_shared<PixbufDecoder>();
    services.deliver_event = [&app](const access::EventDelivery& delivery) {
        MainWindow* window = app.window(delivery.webview_label);
        if (!window)
            window = app.window(delivery.window_label);
        if (!window)
            return;
        const std::string script = delivery.script();
        webkit_web_view_evaluate_javascript(window->view(), script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    };
    m_handlers = access::install_builtin_handlers(m_bridge, std::move(services));
}

PageBridge::~PageBridge() {
    // The views are gone by now: held calls are only let go, never finished.
    m_held_requests.clear();
    for (WebKitScriptMessageReply* reply : m_held_replies)
        webkit_script_message_reply_unref(reply);
}

void PageBridge::handle_request(WebKitURISchemeRequest* request) {
    access::Invocation invocation;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    invocation.method = method ? method : "GET";
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    invocation.path = raw_path(uri ? uri : "");
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer data) {
                static_cast<access::Headers*>(data)->emplace_back(name, value);
            },
            &invocation.headers);
    }
    if (invocation.method == "POST")
        invocation.body = read_arguments(invocation.headers);

    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    for (const std::string& label : m_app.window_labels()) {
        if (MainWindow* window = m_app.window(label); window && window->view() == view) {
            invocation.caller.window_label = label;
            invocation.caller.webview_label = label;
        }
    }
    // What WebKit itself put in the request; a page cannot set it, an opaque origin sends "null".
    const std::string* origin = access::find_header(invocation.headers, access::kOriginHeader);
    invocation.caller.frame_url = origin ? *origin : "null";

    const access::BridgeAnswer answer = m_bridge.handle(invocation);
    if (answer.dropped()) {
        hold(GObjectPtr<WebKitURISchemeRequest>::ref(request));
        return;
    }
    respond(request, answer);
}

void PageBridge::attach(WebKitWebView* view, const std::string& window_label) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    const std::string handler(access::kMessageHandlerName);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), nullptr);
    // The label outlives the manager: it is the window's, and the window owns the view.
    g_signal_connect_data(
        manager, ("script-message-with-reply-received::" + handler).c_str(), G_CALLBACK(on_message),
        new std::pair<PageBridge*, std::string>(this, window_label),
        [](gpointer data, GClosure*) { delete static_cast<std::pair<PageBridge*, std::string>*>(data); },
        GConnectFlags{});
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer data) {
    auto* bound = static_cast<std::pair<PageBridge*, std::string>*>(data);
    PageBridge& self = *bound->first;
    g_autofree char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    // Script messages carry no sender frame: every call through them counts as remote.
    const access::Caller caller{bound->second, bound->second, "null"};
    const access::BridgeAnswer answer =
        self.m_bridge.handle_message(text ? std::string_view(text) : std::string_view("null"), caller);
    if (answer.dropped()) {
        self.hold(reply);
        return TRUE;
    }
    const std::string reply_text = answer.script_reply();
    g_autoptr(JSCValue) result = jsc_value_new_string(jsc_value_get_context(value), reply_text.c_str());
    webkit_script_message_reply_return_value(reply, result);
    return TRUE;
}

void PageBridge::hold(GObjectPtr<WebKitURISchemeRequest> request) {
    if (m_held_requests.size() >= kMaxHeldCalls) {
        g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "dropped");
        webkit_uri_scheme_request_finish_error(m_held_requests.front().get(), error);
        m_held_requests.pop_front();
    }
    m_held_requests.push_back(std::move(request));
}

void PageBridge::hold(WebKitScriptMessageReply* reply) {
    if (m_held_replies.size() >= kMaxHeldCalls) {
        webkit_script_message_reply_return_error_message(m_held_replies.front(), "dropped");
        webkit_script_message_reply_unref(m_held_replies.front());
        m_held_replies.pop_front();
    }
    m_held_replies.push_back(webkit_script_message_reply_ref(reply));
}

}  // namespace orvane::app
