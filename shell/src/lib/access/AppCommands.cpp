#include "lib/access/AppCommands.h"

#include "lib/access/Manifests.h"

namespace orvane::access {

std::optional<CommandResult> AppCommands::handle(const Call& call) {
    const std::string_view command = call.command;
    if (command == "name")
        return reply(m_info.name);
    if (command == "version")
        return reply(m_info.version);
    if (command == "identifier")
        return reply(m_info.identifier);
    if (command == "bundle_type")
        return reply(m_info.bundle_type ? Json(*m_info.bundle_type) : Json());
    if (command == "supports_multiple_windows")
        return reply(true);
    if (command == kShellVersionCommand)
        return reply(m_info.shell_version);
    if (command == "register_listener") {
        auto event = string_arg(call.args, "event");
        if (!event)
            return fail(event.error().message);
        auto handler = u32_arg(call.args, "handler");
        if (!handler)
            return fail(handler.error().message);
        std::lock_guard guard(m_mutex);
        m_listeners.emplace(event.value(), handler.value());
        return reply(Json());
    }
    if (command == "remove_listener") {
        auto event = string_arg(call.args, "event");
        if (!event)
            return fail(event.error().message);
        auto id = u32_arg(call.args, "id");
        if (!id)
            return fail(id.error().message);
        std::lock_guard guard(m_mutex);
        auto [first, last] = m_listeners.equal_range(event.value());
        for (auto it = first; it != last; ++it)
            if (it->second == id.value()) {
                m_listeners.erase(it);
                return reply(Json());
            }
        return fail("no listener " + std::to_string(id.value()) + " for the event " + event.value());
    }
    return std::nullopt;
}

std::size_t AppCommands::listener_count() const {
    std::lock_guard guard(m_mutex);
    return m_listeners.size();
}

}  // namespace orvane::access
