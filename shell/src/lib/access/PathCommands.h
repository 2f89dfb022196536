#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/access/Command.h"

namespace orvane::access {

// POSIX path arithmetic on texts; nothing touches the file system.
std::string path_normalize(std::string_view path);          // "" → "."; keeps a trailing "/"
std::string path_join(std::span<const std::string> parts);  // "." when every part is empty
std::string path_resolve(std::span<const std::string> parts, std::string_view cwd);  // absolute
std::string path_dirname(std::string_view path);
std::string path_basename(std::string_view path, std::string_view ext = {});
std::string path_extname(std::string_view path);  // "html" for "a/b.html"; "" for none or ".bashrc"
bool path_is_absolute(std::string_view path);

// The folders resolve_directory knows, by the names pages pass.
struct PathEnvironment {
    std::string identifier;  // "com.velmor.orvane-ai": the app_* folders are named after it
    std::string home;
    std::string config_home, data_home, cache_home;  // XDG base directories
    std::optional<std::string> runtime_dir;          // XDG_RUNTIME_DIR
    std::map<std::string, std::string> user_dirs;    // "DESKTOP", "DOCUMENTS", … from user-dirs.dirs
    std::string executable_dir, resource_dir, temp_dir, bin_home, cwd;

    // From the process: $HOME, the XDG variables (relative values ignored, defaults per the
    // base-directory rules), $XDG_CONFIG_HOME/user-dirs.dirs, /proc/self/exe, $TMPDIR.
    static PathEnvironment from_process(std::string identifier);

    // The folder of a directory name, or an error for an unknown name or an unknown folder.
    Result<std::string> directory(std::string_view name) const;
};

// Parses a user-dirs.dirs text: XDG_<NAME>_DIR="$HOME/…" or an absolute path.
std::map<std::string, std::string> parse_user_dirs(std::string_view text, std::string_view home);

// The path group. Arguments and answers:
//   basename {"path", "ext"?}, dirname {"path"}, extname {"path"}, normalize {"path"} → text;
//   is_absolute {"path"} → bool; join {"paths": [text…]}, resolve {"paths": [text…]} → text;
//   resolve_directory {"directory": name, "path"?} → the folder, joined with "path".
// Directory names: audio, cache, config, data, local_data, document, download, picture, public,
// video, resource, temp, app_config, app_data, app_local_data, app_cache, app_log, desktop,
// executable, font, home, runtime, template. Texts holding NUL are refused.
class PathCommands final : public CommandHandler {
public:
    explicit PathCommands(PathEnvironment env) : m_env(std::move(env)) {}
    std::optional<CommandResult> handle(const Call& call) override;

private:
    PathEnvironment m_env;
};

}  // namespace orvane::access
