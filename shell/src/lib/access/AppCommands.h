#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "lib/access/Command.h"

namespace orvane::access {

// Our shell's own version, answered by the app group's version query.
inline constexpr std::string_view kShellVersion = "1.2.0";

// What the app group answers; filled from the application context by the shell.
struct AppInfo {
    std::string name;                        // the package record's name, "Orvane AI 管理"
    std::string version;                     // "1.2.0"
    std::string identifier;                  // "com.velmor.orvane-ai"
    std::optional<std::string> bundle_type;  // how the program was packaged; null when unknown
    std::string shell_version = std::string(kShellVersion);
};

// The app group: name, version, identifier, orvane_version → text; bundle_type → text | null;
// supports_multiple_windows → true; register_listener {"event","handler"} → null;
// remove_listener {"event","id"} → null. Listeners are only kept: no app event fires on this
// platform.
class AppCommands final : public CommandHandler {
public:
    explicit AppCommands(AppInfo info) : m_info(std::move(info)) {}
    std::optional<CommandResult> handle(const Call& call) override;

    std::size_t listener_count() const;

private:
    AppInfo m_info;
    mutable std::mutex m_mutex;
    std::multimap<std::string, std::uint32_t> m_listeners;  // event → handler callback id
};

}  // namespace orvane::access
