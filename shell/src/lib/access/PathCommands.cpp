/*
 * Implements the path command group: POSIX path arithmetic done purely on text, plus a table of
 * well-known folders built from the process environment. PathEnvironment::from_process reads the
 * environment variables, the user-dirs file, the executable link and the working directory.
 * PathCommands keeps that snapshot and answers resolve and resolve_directory from it, so later
 * changes to the environment or working directory are not seen. Every path argument passes a NUL
 * check before use, and commands outside the group get no answer so another handler can take them.
 */
#include "lib/access/PathCommands.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace orvane::access {

// Splits on '/', drops empty and "." segments, and folds ".." into the segment before it. A ".."
// with nothing to fold stays in a relative path but is dropped at the root. Example: "a/./b/../c/"
// keeps a and c and gives "a/c/"; "/../x" gives "/x"; "../a/.." gives "..".
std::string path_normalize(std::string_view path) {
    if (path.empty())
        return ".";
    const bool absolute = path.front() == '/';
    const bool trailing = path.back() == '/';
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    // The bound is <= so that a path ending in '/' yields one last empty segment; start then
    // passes the size and the loop stops.
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            // A ".." never cancels an earlier "..", so "../.." stays as two segments.
            if (!segments.empty() && segments.back() != "..")
                segments.pop_back();
            else if (!absolute)
                segments.push_back(segment);
            continue;
        }
        segments.push_back(segment);
    }
    std::string out;
    for (const auto& segment : segments) {
        if (!out.empty())
            out.push_back('/');
        out.append(segment);
    }
    // This is the case where everything cancelled: "a/.." gives ".", "a/../" gives "./" and
    // "/a/.." gives "/".
    if (out.empty())
        return absolute ? "/" : trailing ? "./" : ".";
    if (trailing)
        out.push_back('/');
    return absolute ? "/" + out : out;
}

// Empty parts are skipped so they add no doubled slash. A later absolute part does not restart the
// path, so {"a", "/b"} gives "a/b".
std::string path_join(std::span<const std::string> parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty())
            continue;
        if (!joined.empty())
            joined.push_back('/');
        joined.append(part);
    }
    return path_normalize(joined);
}

// Walks the parts from last to first, prepending each, and stops after the first absolute one; cwd
// is put in front only when none is absolute. Example with cwd "/w": {"/x", "y", "../z"} builds
// "y/../z", stops at "/x", and normalizes "/x/y/../z" to "/x/z".
std::string path_resolve(std::span<const std::string> parts, std::string_view cwd) {
    std::string resolved;
    bool absolute = false;
    for (auto it = parts.rbegin(); it != parts.rend() && !absolute; ++it) {
        if (it->empty())
            continue;
        if (resolved.empty())
            resolved = *it;
        else
            resolved = std::string(*it).append("/").append(resolved);
        absolute = it->front() == '/';
    }
    if (!absolute)
        resolved = resolved.empty() ? std::string(cwd) : std::string(cwd) + "/" + resolved;
    std::string out = path_normalize(resolved);
    // A trailing slash is dropped except on the root, so "/" stays "/".
    if (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string path_dirname(std::string_view path) {
    // This return is also needed because the loop below starts at size - 1, which would wrap on an
    // empty view.
    if (path.empty())
        return ".";
    const bool root = path.front() == '/';
    std::size_t end = std::string_view::npos;
    bool matched_slash = true;
    // Index 0 is never examined; a leading slash only decides between "/" and "." below. Trailing
    // slashes are passed over while matched_slash is true, and the first slash after a non-slash
    // character ends the name. Example: "/a/b/" skips index 4, clears the flag at 'b' and stops at
    // index 2, giving "/a".
    for (std::size_t i = path.size() - 1; i >= 1; --i) {
        if (path[i] == '/') {
            if (!matched_slash) {
                end = i;
                break;
            }
        } else {
            matched_slash = false;
        }
    }
    if (end == std::string_view::npos)
        return root ? "/" : ".";
    // "//a" stops at index 1 and would give "//", so it is reported as "/".
    if (root && end == 1)
        return "/";
    return std::string(path.substr(0, end));
}

std::string path_basename(std::string_view path, std::string_view ext) {
    // Trailing slashes are trimmed but one character is always kept, so "/" and "///" both reach
    // the root case below.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path == "/")
        return "";
    const auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The suffix is removed only when something is left, so basename ".txt" with ext ".txt" stays
    // ".txt", while "a.txt" becomes "a".
    if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext))
        name.remove_suffix(ext.size());
    return std::string(name);
}

std::string path_extname(std::string_view path) {
    const std::string name = path_basename(path);
    const auto dot = name.rfind('.');
    // A dot at index 0 marks a hidden file, not an extension. The answer omits the dot, so
    // "b.tar.gz" gives "gz" and "a." gives "".
    if (dot == std::string::npos || dot == 0)
        return "";
    return name.substr(dot + 1);
}

bool path_is_absolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

// Reads one assignment per line and ignores any line not shaped XDG_<NAME>_DIR="value". Values
// must start with $HOME or '/'; others are skipped. Example with home "/home/u":
// XDG_DOCUMENTS_DIR="$HOME/Docs" maps DOCUMENTS to "/home/u/Docs". A later line for the same name
// replaces the earlier one.
std::map<std::string, std::string> parse_user_dirs(std::string_view text, std::string_view home) {
    std::map<std::string, std::string> dirs;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with("XDG_"))
            continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        // The line starts with "XDG_", so the '=' sits at index 4 or later and eq - 4 cannot wrap.
        std::string_view name = line.substr(4, eq - 4);
        if (!name.ends_with("_DIR"))
            continue;
        name.remove_suffix(4);
        std::string_view value = line.substr(eq + 1);
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        std::string path;
        if (value.starts_with("$HOME")) {
            path = std::string(home) + std::string(value.substr(5));
        } else if (value.starts_with('/')) {
            path = std::string(value);
        } else {
            continue;
        }
        dirs[std::string(name)] = path_normalize(path);
    }
    return dirs;
}

namespace {

// Unset, empty and relative values all fall back, so every folder built from these is absolute.
std::string absolute_env(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    if (value && value[0] == '/')
        return value;
    return fallback;
}

bool has_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// One bad item refuses the whole list rather than being skipped.
Result<std::vector<std::string>> paths_arg(const Json& args) {
    const Json* paths = args.find("paths");
    if (!paths || !paths->is_array())
        return Error::from_message("invalid args `paths`: expected a list of texts");
    std::vector<std::string> out;
    for (const auto& item : *paths->as_array()) {
        if (!item.is_string() || has_nul(*item.as_string()))
            return Error::from_message("invalid args `paths`: expected a list of texts");
        out.push_back(*item.as_string());
    }
    return out;
}

Result<std::string> path_arg(const Json& args) {
    auto path = TRY(string_arg(args, "path"));
    if (has_nul(path))
        return Error::from_message("invalid args `path`: the path holds a NUL character");
    return path;
}

}  // namespace

PathEnvironment PathEnvironment::from_process(std::string identifier) {
    PathEnvironment env;
    env.identifier = std::move(identifier);
    // home is set first because the XDG defaults below are built from it. config_home must be
    // known before user-dirs.dirs is read from it.
    env.home = absolute_env("HOME", "/");
    env.config_home = absolute_env("XDG_CONFIG_HOME", env.home + "/.config");
    env.data_home = absolute_env("XDG_DATA_HOME", env.home + "/.local/share");
    env.cache_home = absolute_env("XDG_CACHE_HOME", env.home + "/.cache");
    env.bin_home = absolute_env("XDG_BIN_HOME", env.home + "/.local/bin");
    // The runtime folder has no default; it stays empty, and directory("runtime") then fails.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        env.runtime_dir = runtime;
    env.temp_dir = absolute_env("TMPDIR", "/tmp");

    std::ifstream file(env.config_home + "/user-dirs.dirs");
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        env.user_dirs = parse_user_dirs(text.str(), env.home);
    }

    char exe[PATH_MAX];
    // readlink adds no terminator, so one byte is kept free for it. On failure executable_dir
    // stays empty, and so does resource_dir, which copies it.
    if (const auto n = readlink("/proc/self/exe", exe, sizeof exe - 1); n > 0) {
        exe[n] = '\0';
        env.executable_dir = path_dirname(exe);
    }
    env.resource_dir = env.executable_dir;
    char cwd[PATH_MAX];
    // If the working directory cannot be read, home stands in for it.
    env.cwd = getcwd(cwd, sizeof cwd) ? cwd : env.home;
    return env;
}

Result<std::string> PathEnvironment::directory(std::string_view name) const {
    // Looks up a user-dirs.dirs name. Without an entry it uses the fallback if one is given, and
    // otherwise fails with the requested directory's name. Only desktop passes a fallback.
    auto user_dir = [&](const char* key,
                        std::optional<std::string> fallback = std::nullopt) -> Result<std::string> {
        if (auto it = user_dirs.find(key); it != user_dirs.end())
            return it->second;
        if (fallback)
            return *fallback;
        return Error::from_message("the " + std::string(name) + " folder is not known");
    };
    // The child is appended under base and normalized; for example, in(home, "Desktop") with home
    // "/home/u" gives "/home/u/Desktop".
    auto in = [](const std::string& base, std::string_view child) {
        return path_normalize(base + "/" + std::string(child));
    };

    if (name == "audio")
        return user_dir("MUSIC");
    if (name == "cache")
        return cache_home;
    if (name == "config")
        return config_home;
    if (name == "data" || name == "local_data")
        return data_home;
    if (name == "document")
        return user_dir("DOCUMENTS");
    if (name == "download")
        return user_dir("DOWNLOAD");
    if (name == "picture")
        return user_dir("PICTURES");
    if (name == "public")
        return user_dir("PUBLICSHARE");
    if (name == "video")
        return user_dir("VIDEOS");
    if (name == "template")
        return user_dir("TEMPLATES");
    if (name == "desktop")
        return user_dir("DESKTOP", in(home, "Desktop"));
    if (name == "resource")
        return resource_dir;
    if (name == "temp")
        return temp_dir;
    if (name == "app_config")
        return in(config_home, identifier);
    if (name == "app_data" || name == "app_local_data")
        return in(data_home, identifier);
    if (name == "app_cache")
        return in(cache_home, identifier);
    if (name == "app_log")
        return in(data_home, identifier + "/logs");
    // The executable directory name maps to the XDG bin folder, not to the folder of the running
    // program.
    if (name == "executable")
        return bin_home;
    if (name == "font")
        return in(data_home, "fonts");
    if (name == "home")
        return home;
    if (name == "runtime") {
        if (runtime_dir)
            return *runtime_dir;
        return Error::from_message("the runtime folder is not known");
    }
    return Error::from_message("unknown directory: " + std::string(name));
}

std::optional<CommandResult> PathCommands::handle(const Call& call) {
    const std::string_view command = call.command;
    if (command == "join" || command == "resolve") {
        auto paths = TRY(paths_arg(call.args));
        // resolve uses the working directory captured when the environment was built.
        return reply(command == "join" ? path_join(paths) : path_resolve(paths, m_env.cwd));
    }
    if (command == "resolve_directory") {
        auto name = TRY(string_arg(call.args, "directory"));
        auto base = TRY(m_env.directory(name));
        const auto child = optional_string_arg(call.args, "path");
        // A missing or empty path returns the folder itself. Otherwise the join also normalizes,
        // so ".." segments in path are folded against the folder.
        if (!child || child->empty())
            return reply(base);
        if (has_nul(*child))
            return fail("invalid args `path`: the path holds a NUL character");
        const std::string parts[] = {base, *child};
        return reply(path_join(parts));
    }
    if (command != "basename" && command != "dirname" && command != "extname" && command != "normalize" &&
        command != "is_absolute")
        return std::nullopt;

    // Every remaining command needs the single "path" argument, so it is read and NUL-checked once
    // here.
    auto path = TRY(path_arg(call.args));
    const std::string& p = path;
    if (command == "basename")
        return reply(path_basename(p, optional_string_arg(call.args, "ext").value_or("")));
    if (command == "dirname")
        return reply(path_dirname(p));
    if (command == "extname")
        return reply(path_extname(p));
    if (command == "normalize")
        return reply(path_normalize(p));
    // Only is_absolute is left after the checks above.
    return reply(path_is_absolute(p));
}

}  // namespace orvane::access
