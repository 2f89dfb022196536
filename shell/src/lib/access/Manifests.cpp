/*
 * Builds, from compiled-in command tables, the permission manifests that access checks resolve
 * against, and expands permission references into command keys. build_manifests makes a "core"
 * manifest whose default set refers to each group's default set. It then makes one "core:<group>"
 * manifest per entry of kGroups, holding an allow- and a deny- permission for every command and a
 * default set of allow- permissions for the granted commands. resolve_reference walks these
 * through expand, following sets recursively until it reaches permissions, and collects each
 * permission's commands as "plugin:<group>|<command>" keys, each once.
 */
#include "lib/access/Manifests.h"

#include <algorithm>
#include <array>
#include <set>

namespace orvane::access {

namespace {

using namespace std::string_view_literals;

constexpr std::array kAppCommands = {
    "app_hide"sv,
    "app_show"sv,
    "bundle_type"sv,
    "default_window_icon"sv,
    "fetch_data_store_identifiers"sv,
    "identifier"sv,
    "name"sv,
    kShellVersionCommand,
    "register_listener"sv,
    "remove_data_store"sv,
    "remove_listener"sv,
    "set_app_theme"sv,
    "set_dock_visibility"sv,
    "supports_multiple_windows"sv,
    "version"sv,
};
// Commands the app group's default set grants, in the order its allow- references are listed and
// so the order their keys resolve. Every name here must also be in kAppCommands, since a granted
// name without a permission resolves to nothing. app_hide, app_show, set_app_theme,
// set_dock_visibility, the data store commands and default_window_icon are left out.
constexpr std::array kAppGranted = {
    "bundle_type"sv,       "identifier"sv,       "name"sv,
    "register_listener"sv, "remove_listener"sv,  "supports_multiple_windows"sv,
    "version"sv,           kShellVersionCommand,
};

// The event, image, menu, path, resources and tray lists serve kGroups as both command list and
// granted list, so their default sets grant every command.
constexpr std::array kEventCommands = {"emit"sv, "emit_to"sv, "listen"sv, "unlisten"sv};

constexpr std::array kImageCommands = {"from_bytes"sv, "from_path"sv, "new"sv, "rgba"sv, "size"sv};

constexpr std::array kMenuCommands = {
    "append"sv,
    "create_default"sv,
    "get"sv,
    "insert"sv,
    "is_checked"sv,
    "is_enabled"sv,
    "items"sv,
    "new"sv,
    "popup"sv,
    "prepend"sv,
    "remove"sv,
    "remove_at"sv,
    "set_accelerator"sv,
    "set_as_app_menu"sv,
    "set_as_help_menu_for_nsapp"sv,
    "set_as_window_menu"sv,
    "set_as_windows_menu_for_nsapp"sv,
    "set_checked"sv,
    "set_enabled"sv,
    "set_icon"sv,
    "set_text"sv,
    "text"sv,
};

constexpr std::array kPathCommands = {
    "basename"sv, "dirname"sv,   "extname"sv, "is_absolute"sv,
    "join"sv,     "normalize"sv, "resolve"sv, "resolve_directory"sv,
};

constexpr std::array kResourcesCommands = {"close"sv};

constexpr std::array kTrayCommands = {
    "get_by_id"sv,
    "new"sv,
    "remove_by_id"sv,
    "set_icon"sv,
    "set_icon_as_template"sv,
    "set_icon_with_as_template"sv,
    "set_menu"sv,
    "set_show_menu_on_left_click"sv,
    "set_temp_dir_path"sv,
    "set_title"sv,
    "set_tooltip"sv,
    "set_visible"sv,
};

constexpr std::array kWebviewCommands = {
    "clear_all_browsing_data"sv,
    "create_webview"sv,
    "create_webview_window"sv,
    "get_all_webviews"sv,
    "internal_toggle_devtools"sv,
    "print"sv,
    "reparent"sv,
    "set_webview_auto_resize"sv,
    "set_webview_background_color"sv,
    "set_webview_focus"sv,
    "set_webview_position"sv,
    "set_webview_size"sv,
    "set_webview_zoom"sv,
    "webview_close"sv,
    "webview_hide"sv,
    "webview_position"sv,
    "webview_show"sv,
    "webview_size"sv,
};
// Four of the eighteen webview commands are granted by default: the list of webviews, the position
// and size queries and the devtools toggle.
constexpr std::array kWebviewGranted = {
    "get_all_webviews"sv,
    "internal_toggle_devtools"sv,
    "webview_position"sv,
    "webview_size"sv,
};

constexpr std::array kWindowCommands = {
    "activity_name"sv,
    "available_monitors"sv,
    "center"sv,
    "close"sv,
    "create"sv,
    "current_monitor"sv,
    "cursor_position"sv,
    "destroy"sv,
    "get_all_windows"sv,
    "hide"sv,
    "inner_position"sv,
    "inner_size"sv,
    "internal_toggle_maximize"sv,
    "is_always_on_top"sv,
    "is_closable"sv,
    "is_decorated"sv,
    "is_enabled"sv,
    "is_focused"sv,
    "is_fullscreen"sv,
    "is_maximizable"sv,
    "is_maximized"sv,
    "is_minimizable"sv,
    "is_minimized"sv,
    "is_resizable"sv,
    "is_visible"sv,
    "maximize"sv,
    "minimize"sv,
    "monitor_from_point"sv,
    "outer_position"sv,
    "outer_size"sv,
    "primary_monitor"sv,
    "request_user_attention"sv,
    "scale_factor"sv,
    "scene_identifier"sv,
    "set_always_on_bottom"sv,
    "set_always_on_top"sv,
    "set_background_color"sv,
    "set_badge_count"sv,
    "set_badge_label"sv,
    "set_closable"sv,
    "set_content_protected"sv,
    "set_cursor_grab"sv,
    "set_cursor_icon"sv,
    "set_cursor_position"sv,
    "set_cursor_visible"sv,
    "set_decorations"sv,
    "set_effects"sv,
    "set_enabled"sv,
    "set_focus"sv,
    "set_focusable"sv,
    "set_fullscreen"sv,
    "set_icon"sv,
    "set_ignore_cursor_events"sv,
    "set_max_size"sv,
    "set_maximizable"sv,
    "set_min_size"sv,
    "set_minimizable"sv,
    "set_overlay_icon"sv,
    "set_position"sv,
    "set_progress_bar"sv,
    "set_resizable"sv,
    "set_shadow"sv,
    "set_simple_fullscreen"sv,
    "set_size"sv,
    "set_size_constraints"sv,
    "set_skip_taskbar"sv,
    "set_theme"sv,
    "set_title"sv,
    "set_title_bar_style"sv,
    "set_visible_on_all_workspaces"sv,
    "show"sv,
    "start_dragging"sv,
    "start_resize_dragging"sv,
    "theme"sv,
    "title"sv,
    "toggle_maximize"sv,
    "unmaximize"sv,
    "unminimize"sv,
};
// The 28 window commands granted by default: queries of state and geometry plus
// internal_toggle_maximize. Every setter, and show, hide, close, create, destroy, maximize,
// minimize, center and the dragging commands, need an explicit allow- permission.
constexpr std::array kWindowGranted = {
    "activity_name"sv,      "available_monitors"sv, "current_monitor"sv, "cursor_position"sv,
    "get_all_windows"sv,    "inner_position"sv,     "inner_size"sv,      "internal_toggle_maximize"sv,
    "is_always_on_top"sv,   "is_closable"sv,        "is_decorated"sv,    "is_enabled"sv,
    "is_focused"sv,         "is_fullscreen"sv,      "is_maximizable"sv,  "is_maximized"sv,
    "is_minimizable"sv,     "is_minimized"sv,       "is_resizable"sv,    "is_visible"sv,
    "monitor_from_point"sv, "outer_position"sv,     "outer_size"sv,      "primary_monitor"sv,
    "scale_factor"sv,       "scene_identifier"sv,   "theme"sv,           "title"sv,
};

// Groups that grant every command use their command list as the default set.
const std::array<CommandGroup, 9> kGroups = {{
    {"app", kAppCommands, kAppGranted},
    {"event", kEventCommands, kEventCommands},
    {"image", kImageCommands, kImageCommands},
    {"menu", kMenuCommands, kMenuCommands},
    {"path", kPathCommands, kPathCommands},
    {"resources", kResourcesCommands, kResourcesCommands},
    {"tray", kTrayCommands, kTrayCommands},
    {"webview", kWebviewCommands, kWebviewGranted},
    {"window", kWindowCommands, kWindowGranted},
}};

// The core default set's order of the group defaults.
constexpr std::array kCoreDefaultOrder = {
    "path"sv, "event"sv, "window"sv, "webview"sv, "app"sv, "image"sv, "resources"sv, "menu"sv, "tray"sv,
};

// Copies prefix, then command with underscores turned into dashes, e.g. dashed("allow-",
// "set_title") gives "allow-set-title".
std::string dashed(std::string_view prefix, std::string_view command) {
    std::string out(prefix);
    for (char c : command)
        out.push_back(c == '_' ? '-' : c);
    return out;
}

// Depths 0 to 8 are expanded and deeper references are dropped without notice. The core default
// needs three levels: core:default at 0, core:window:default at 1 and allow-title at 2. The limit
// also ends a chain of sets that refer back to each other.
constexpr std::size_t kMaxExpansionDepth = 8;

// Adds the keys of one reference to out. The seen sets belong to the whole resolve_reference call,
// so a key reached through several sets lands once, at its first place.
void expand(const ManifestMap& manifests, std::string_view reference, std::string_view within,
            std::size_t depth, Resolution& out, std::set<std::string>& seen_allowed,
            std::set<std::string>& seen_denied) {
    if (depth > kMaxExpansionDepth)
        return;
    std::string_view manifest_key = within;
    std::string_view name = reference;
    // The last colon splits manifest from name: "core:window:default" gives manifest "core:window"
    // and name "default", and "core:default" gives "core" and "default". A reference with no colon
    // names something in `within`.
    if (const auto colon = reference.rfind(':'); colon != std::string_view::npos) {
        manifest_key = reference.substr(0, colon);
        name = reference.substr(colon + 1);
    }
    const Manifest* manifest = find_manifest(manifests, manifest_key);
    if (!manifest)
        return;

    const PermissionSet* set = nullptr;
    // A set wins over a permission of the same name, and "default" means the manifest's
    // default_set rather than an entry of sets.
    if (name == "default" && manifest->default_set)
        set = &*manifest->default_set;
    else if (auto it = manifest->sets.find(std::string(name)); it != manifest->sets.end())
        set = &it->second;
    if (set) {
        // Members of a set are looked up within the set's own manifest, which is how the bare
        // "allow-..." references in core:window's default set find core:window's permissions.
        for (const auto& ref : set->permissions)
            expand(manifests, ref, manifest_key, depth + 1, out, seen_allowed, seen_denied);
        return;
    }

    const auto it = manifest->permissions.find(std::string(name));
    if (it == manifest->permissions.end())
        return;
    // "core:window" → group "window".
    const std::string_view group = manifest_key.starts_with("core:") ? manifest_key.substr(5) : manifest_key;
    // Allowed and denied keys are deduplicated separately, so a key can appear in both lists. For
    // example, allow-title in core:window adds "plugin:window|title" to allowed.
    for (const auto& command : it->second.allow)
        if (auto key = command_key(group, command); seen_allowed.insert(key).second)
            out.allowed.push_back(std::move(key));
    for (const auto& command : it->second.deny)
        if (auto key = command_key(group, command); seen_denied.insert(key).second)
            out.denied.push_back(std::move(key));
}

}  // namespace

std::span<const CommandGroup> command_groups() {
    return kGroups;
}

const CommandGroup* find_group(std::string_view name) {
    for (const auto& group : kGroups)
        if (group.name == name)
            return &group;
    return nullptr;
}

std::string allow_permission(std::string_view command) {
    return dashed("allow-", command);
}
std::string deny_permission(std::string_view command) {
    return dashed("deny-", command);
}

// expand builds its keys through this function, so a check that builds keys the same way matches
// them, e.g. ("window", "title") gives "plugin:window|title".
std::string command_key(std::string_view group, std::string_view command) {
    std::string key = "plugin:";
    key.append(group);
    key.push_back('|');
    key.append(command);
    return key;
}

// The core manifest goes in first, then the groups in kGroups order, while core's default set
// refers to them in kCoreDefaultOrder. Each command yields an allow- permission whose allow list
// holds just that command, and a deny- permission whose deny list does. For example, "set_title"
// in window gives "allow-set-title" and "deny-set-title".
ManifestMap build_manifests() {
    ManifestMap manifests;
    Manifest core;
    core.default_set = PermissionSet{"default", "", {}};
    for (auto group : kCoreDefaultOrder)
        core.default_set->permissions.push_back("core:" + std::string(group) + ":default");
    manifests.emplace_back("core", std::move(core));

    for (const auto& group : kGroups) {
        Manifest manifest;
        manifest.default_set = PermissionSet{"default", "", {}};
        for (auto command : group.granted)
            manifest.default_set->permissions.push_back(allow_permission(command));
        for (auto command : group.commands) {
            Permission allow{allow_permission(command), std::nullopt, {std::string(command)}, {}};
            Permission deny{deny_permission(command), std::nullopt, {}, {std::string(command)}};
            manifest.permissions.emplace(allow.identifier, std::move(allow));
            manifest.permissions.emplace(deny.identifier, std::move(deny));
        }
        manifests.emplace_back("core:" + std::string(group.name), std::move(manifest));
    }
    return manifests;
}

// Linear search that returns the first manifest of that name, or nullptr when there is none.
const Manifest* find_manifest(const ManifestMap& manifests, std::string_view key) {
    for (const auto& [name, manifest] : manifests)
        if (name == key)
            return &manifest;
    return nullptr;
}

// The seen sets are fresh for each call, so deduplication spans one reference and its expansion
// only. For example, "core:default" yields the granted keys of all nine groups in
// kCoreDefaultOrder, starting with "plugin:path|basename".
Resolution resolve_reference(const ManifestMap& manifests, std::string_view reference,
                             std::string_view within) {
    Resolution out;
    std::set<std::string> seen_allowed, seen_denied;
    expand(manifests, reference, within, 0, out, seen_allowed, seen_denied);
    return out;
}

}  // namespace orvane::access
