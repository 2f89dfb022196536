/*
 * Keeps a registry of page listeners for named events and fans emitted events out to them through
 * a sink. listen records the event, an optional target and the page's callback id, together with
 * the caller's window and webview labels. emit and emit_to collect the matching listeners under
 * the mutex, then hand each delivery to the sink, which routes it back to the webview that
 * listened.
 */
#include "lib/access/EventCommands.h"

#include <algorithm>
#include <cctype>

namespace orvane::access {

Json EventDelivery::message() const {
    return Json::object().set("event", event).set("id", event_id).set("payload", payload);
}

bool is_valid_event_name(std::string_view name) {
    if (name.empty() || name.size() > 256)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' || c == '_';
    });
}

namespace {

Result<EventTarget> target_arg(const Json& args) {
    const Json* target = args.find("target");
    // Absent, null or "Any" all give an Any target with an empty label.
    if (!target || target->is_null())
        return EventTarget{};
    const Json* kind = target->find("kind");
    if (!kind || !kind->is_string())
        return Error::from_message(
            "invalid args `target`: expected {\"kind\": \"Any\" | \"Window\" | \"Webview\"}");
    const std::string& k = *kind->as_string();
    if (k == "Any")
        return EventTarget{};
    EventTarget out;
    if (k == "Window")
        out.kind = EventTarget::Kind::Window;
    else if (k == "Webview")
        out.kind = EventTarget::Kind::Webview;
    else
        return Error::from_message("invalid args `target`: unknown kind " + k);
    // Window and Webview targets require a label; the reader's error text is replaced with one
    // naming `target`.
    auto label = string_arg(*target, "label");
    if (!label)
        return Error::from_message("invalid args `target`: expected a `label`");
    out.label = label.release_value();
    return out;
}

Result<std::string> event_arg(const Json& args) {
    auto event = TRY(string_arg(args, "event"));
    if (!is_valid_event_name(event))
        return Error::from_message(
            "invalid args `event`: event names may hold only letters, digits, '-', '/', ':' and '_'");
    return event;
}

}  // namespace

std::optional<CommandResult> EventCommands::handle(const Call& call) {
    const std::string_view command = call.command;
    if (command != "listen" && command != "unlisten" && command != "emit" && command != "emit_to")
        return std::nullopt;
    // The event name is checked first for all four commands, so a bad name fails even an unlisten.
    auto event = TRY(event_arg(call.args));

    if (command == "listen") {
        auto target = TRY(target_arg(call.args));
        auto handler = TRY(u32_arg(call.args, "handler"));
        std::lock_guard guard(m_mutex);
        // Ids start at 1 and rise with each listen, shared across every event and webview.
        const std::uint32_t id = m_next_id++;
        m_listeners.push_back(
            Listener{id, event, target, handler, call.caller.window_label, call.caller.webview_label});
        return reply(id);
    }
    if (command == "unlisten") {
        auto id = TRY(u32_arg(call.args, "eventId"));
        std::lock_guard guard(m_mutex);
        // Both id and event must match, so an id given with another event name removes nothing.
        std::erase_if(m_listeners, [&](const Listener& l) { return l.id == id && l.event == event; });
        return reply(Json());
    }
    const Json* payload = call.args.find("payload");
    // A missing payload is sent as JSON null.
    const Json value = payload ? *payload : Json();
    if (command == "emit") {
        emit(event, value);
        return reply(Json());
    }
    auto target = TRY(target_arg(call.args));
    emit(event, value, &target);
    return reply(Json());
}

std::size_t EventCommands::emit(std::string_view event, const Json& payload, const EventTarget* target) {
    std::vector<EventDelivery> deliveries;
    {
        std::lock_guard guard(m_mutex);
        for (const auto& l : m_listeners) {
            if (l.event != event)
                continue;
            // Listener targets filter only emit_to. With no target, every listener of the event
            // matches. With one, a listener matches if it listens for Any or for exactly that kind
            // and label.
            if (target && !(l.target.kind == EventTarget::Kind::Any || l.target == *target))
                continue;
            deliveries.push_back(
                EventDelivery{l.window_label, l.webview_label, l.handler, l.id, std::string(event), payload});
        }
    }
    // The count is returned even when no sink is set, in which case nothing is delivered.
    if (m_sink)
        for (const auto& delivery : deliveries)
            m_sink(delivery);
    return deliveries.size();
}

std::size_t EventCommands::listener_count(std::string_view event) const {
    std::lock_guard guard(m_mutex);
    return static_cast<std::size_t>(std::count_if(m_listeners.begin(), m_listeners.end(),
                                                  [&](const Listener& l) { return l.event == event; }));
}

}  // namespace orvane::access
