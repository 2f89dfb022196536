/*
 * Answers the window and webview command groups by reading facts from a shared WindowFacts source
 * and turning them into JSON. Commands that need no window are tried first. The rest look the name
 * up in a table of getters and act on the window named by the "label" argument or, without one, on
 * the caller's own window or webview. Both handlers leave unknown names unanswered so another
 * handler may take them.
 */
#include "lib/access/WindowCommands.h"

#include <functional>
#include <map>

namespace orvane::access {

Json to_json(const PixelSize& size) {
    return Json::object().set("width", size.width).set("height", size.height);
}

Json to_json(const PixelPosition& position) {
    // Coordinates are widened to 64-bit integers before going into the JSON.
    return Json::object()
        .set("x", static_cast<std::int64_t>(position.x))
        .set("y", static_cast<std::int64_t>(position.y));
}

Json to_json(const MonitorInfo& monitor) {
    Json out = Json::object();
    // A monitor without a name is sent as null.
    out.set("name", monitor.name ? Json(*monitor.name) : Json());
    out.set("position", to_json(monitor.position));
    out.set("size", to_json(monitor.size));
    out.set("workArea", Json::object()
                            .set("position", to_json(monitor.work_area_position))
                            .set("size", to_json(monitor.work_area_size)));
    out.set("scaleFactor", monitor.scale_factor);
    return out;
}

namespace {

Json optional_monitor(const std::optional<MonitorInfo>& monitor) {
    return monitor ? to_json(*monitor) : Json();
}

// The rectangle is half-open. For a monitor at (0, 0) sized 1920 × 1080, x = 1920 falls outside
// and is checked against the next monitor; the right and bottom edges are summed in double.
bool contains(const MonitorInfo& m, double x, double y) {
    return x >= m.position.x && y >= m.position.y && x < static_cast<double>(m.position.x) + m.size.width &&
           y < static_cast<double>(m.position.y) + m.size.height;
}

using WindowGetter = std::function<Json(const WindowInfo&)>;

const std::map<std::string_view, WindowGetter>& window_getters() {
    // The table is built once on first use and keyed by command name, so each read-only property
    // is one entry here.
    static const std::map<std::string_view, WindowGetter> getters = {
        {"title", [](const WindowInfo& w) { return Json(w.title); }},
        {"inner_position", [](const WindowInfo& w) { return to_json(w.inner_position); }},
        {"outer_position", [](const WindowInfo& w) { return to_json(w.outer_position); }},
        {"inner_size", [](const WindowInfo& w) { return to_json(w.inner_size); }},
        {"outer_size", [](const WindowInfo& w) { return to_json(w.outer_size); }},
        {"scale_factor", [](const WindowInfo& w) { return Json(w.scale_factor); }},
        {"theme", [](const WindowInfo& w) { return Json(w.theme == Theme::Dark ? "dark" : "light"); }},
        {"current_monitor", [](const WindowInfo& w) { return optional_monitor(w.current_monitor); }},
        {"is_always_on_top", [](const WindowInfo& w) { return Json(w.always_on_top); }},
        {"is_closable", [](const WindowInfo& w) { return Json(w.closable); }},
        {"is_decorated", [](const WindowInfo& w) { return Json(w.decorated); }},
        {"is_enabled", [](const WindowInfo& w) { return Json(w.enabled); }},
        {"is_focused", [](const WindowInfo& w) { return Json(w.focused); }},
        {"is_fullscreen", [](const WindowInfo& w) { return Json(w.fullscreen); }},
        {"is_maximizable", [](const WindowInfo& w) { return Json(w.maximizable); }},
        {"is_maximized", [](const WindowInfo& w) { return Json(w.maximized); }},
        {"is_minimizable", [](const WindowInfo& w) { return Json(w.minimizable); }},
        {"is_minimized", [](const WindowInfo& w) { return Json(w.minimized); }},
        {"is_resizable", [](const WindowInfo& w) { return Json(w.resizable); }},
        {"is_visible", [](const WindowInfo& w) { return Json(w.visible); }},
    };
    return getters;
}

// An explicit "label" argument wins; otherwise the caller's own window or webview label is used.
std::string target_label(const Call& call, std::string_view fallback) {
    if (auto label = optional_string_arg(call.args, "label"))
        return *label;
    return std::string(fallback);
}

}  // namespace

std::optional<CommandResult> WindowCommands::handle(const Call& call) {
    const std::string_view command = call.command;
    if (command == "get_all_windows") {
        Json labels = Json::array();
        for (auto& label : m_facts->window_labels())
            labels.push(label);
        return reply(std::move(labels));
    }
    if (command == "available_monitors") {
        Json list = Json::array();
        for (const auto& monitor : m_facts->monitors())
            list.push(to_json(monitor));
        return reply(std::move(list));
    }
    if (command == "primary_monitor")
        return reply(optional_monitor(m_facts->primary_monitor()));
    if (command == "monitor_from_point") {
        const Json* x = call.args.find("x");
        const Json* y = call.args.find("y");
        // Both coordinates must be JSON numbers; fractional values are compared as given.
        if (!x || !x->as_number() || !y || !y->as_number())
            return fail("invalid args: expected numbers `x` and `y`");
        // The first monitor whose rectangle holds the point wins; the answer is null when none
        // does.
        for (const auto& monitor : m_facts->monitors())
            if (contains(monitor, *x->as_number(), *y->as_number()))
                return reply(to_json(monitor));
        return reply(Json());
    }
    if (command == "cursor_position") {
        if (auto position = m_facts->cursor_position())
            return reply(to_json(*position));
        return fail("the cursor position is not available");
    }
    // These commands are refused rather than passed on, so no other handler answers them.
    if (command == "activity_name" || command == "scene_identifier")
        return fail(std::string(command) + " is not available on this platform");

    const auto getter = window_getters().find(command);
    const bool toggle = command == "internal_toggle_maximize";
    // Anything that is neither a getter nor the toggle is left for another handler before any
    // window is looked up.
    if (getter == window_getters().end() && !toggle)
        return std::nullopt;

    const std::string label = target_label(call, call.caller.window_label);
    const auto window = m_facts->window(label);
    // The window must exist even for the toggle, so a bad label is reported here and not by the
    // platform call.
    if (!window)
        return fail("window not found: " + label);
    if (toggle) {
        if (auto r = m_facts->toggle_maximize(label); !r)
            return fail(r.error().message);
        return reply(Json());
    }
    return reply(getter->second(*window));
}

std::optional<CommandResult> WebviewCommands::handle(const Call& call) {
    const std::string_view command = call.command;
    if (command == "get_all_webviews") {
        Json list = Json::array();
        for (const auto& webview : m_facts->webviews())
            list.push(Json::object().set("label", webview.label).set("windowLabel", webview.window_label));
        return reply(std::move(list));
    }
    if (command != "webview_position" && command != "webview_size" && command != "internal_toggle_devtools")
        return std::nullopt;

    const std::string label = target_label(call, call.caller.webview_label);
    const WebviewInfo* found = nullptr;
    // The list is held in a local so that found can point into it until the answer is built.
    const auto webviews = m_facts->webviews();
    // There is no break, so if labels repeat, the last matching webview is used.
    for (const auto& webview : webviews)
        if (webview.label == label)
            found = &webview;
    if (!found)
        return fail("webview not found: " + label);
    if (command == "webview_position")
        return reply(to_json(found->position));
    if (command == "webview_size")
        return reply(to_json(found->size));
    // Only internal_toggle_devtools is left at this point.
    if (auto r = m_facts->toggle_devtools(label); !r)
        return fail(r.error().message);
    return reply(Json());
}

}  // namespace orvane::access
