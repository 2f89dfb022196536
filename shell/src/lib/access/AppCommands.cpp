/*
 * Answers the app group's commands with fixed facts from the AppInfo given at construction, and
 * keeps a registry of event listeners in a multimap under a mutex, which listener_count also
 * reads. An unknown command yields no result, so the caller can report it as not found.
 */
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
        auto event = TRY(string_arg(call.args, "event"));
        auto handler = TRY(u32_arg(call.args, "handler"));
        std::lock_guard guard(m_mutex);
        // A multimap keeps duplicates, so registering the same event and handler twice stores two
        // entries.
        m_listeners.emplace(event, handler);
        return reply(Json());
    }
    if (command == "remove_listener") {
        auto event = TRY(string_arg(call.args, "event"));
        auto id = TRY(u32_arg(call.args, "id"));
        std::lock_guard guard(m_mutex);
        auto [first, last] = m_listeners.equal_range(event);
        // Only the first entry with this id is erased, so a pair registered twice needs two
        // removals.
        for (auto it = first; it != last; ++it)
            if (it->second == id) {
                m_listeners.erase(it);
                return reply(Json());
            }
        return fail("no listener " + std::to_string(id) + " for the event " + event);
    }
    return std::nullopt;
}

std::size_t AppCommands::listener_count() const {
    std::lock_guard guard(m_mutex);
    return m_listeners.size();
}

}  // namespace orvane::access
