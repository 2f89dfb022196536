#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lib/access/Command.h"

namespace orvane::access {

// Whom a listener listens for, or an emit_to is aimed at.
struct EventTarget {
    enum class Kind { Any, Window, Webview };
    Kind kind = Kind::Any;
    std::string label;
    friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

// One event to hand to a page: the GTK layer queues `message()` on the channel `handler` of the
// webview `webview_label`, so that large payloads never travel inside a script.
struct EventDelivery {
    std::string window_label;
    std::string webview_label;
    std::uint32_t handler = 0;  // the page's callback id
    std::uint32_t event_id = 0;
    std::string event;
    Json payload;

    // {"event","id","payload"}: what the page's handler receives
    Json message() const;
};

using EventSink = std::function<void(const EventDelivery&)>;

// Letters, digits, "-", "/", ":" and "_"; not empty; at most 256 bytes.
bool is_valid_event_name(std::string_view name);

// The event group:
//   listen {"event", "target"?, "handler"} → the listener's id; the target is
//     {"kind":"Any"} (the default), {"kind":"Window","label"} or {"kind":"Webview","label"};
//   unlisten {"event", "eventId"} → null (also for an id that is gone);
//   emit {"event", "payload"?} → null: every listener of the event;
//   emit_to {"target", "event", "payload"?} → null: the event's listeners whose target is Any
//     or equals the given target.
// Deliveries leave through the sink after the registry's lock is released, so a sink may call
// back into the registry.
class EventCommands final : public CommandHandler {
public:
    explicit EventCommands(EventSink sink) : m_sink(std::move(sink)) {}
    std::optional<CommandResult> handle(const Call& call) override;

    // For the shell's own events (such as the window's close request): deliver to the event's
    // listeners; returns how many there were.
    std::size_t emit(std::string_view event, const Json& payload, const EventTarget* target = nullptr);
    std::size_t listener_count(std::string_view event) const;

private:
    struct Listener {
        std::uint32_t id;
        std::string event;
        EventTarget target;
        std::uint32_t handler;
        std::string window_label, webview_label;
    };

    EventSink m_sink;
    mutable std::mutex m_mutex;
    std::vector<Listener> m_listeners;
    std::uint32_t m_next_id = 1;
};

}  // namespace orvane::access
