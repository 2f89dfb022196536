/*
 * Checks that `build_manifests` yields ten manifests, with two permissions per command named by
 * rule. Each default set refers to exactly the allow permissions of the granted commands, and
 * "core" joins the nine group defaults. It then checks that `build_grant_table` turns the result
 * into the 92 granted keys, each for the local origin in window "main", and that
 * `AccessAuthority::create` holds the same table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "lib/access/Authority.h"
#include "lib/access/Manifests.h"

namespace orvane::access {
namespace {

// The 92 keys a page of the local origin in the window "main" may call, in byte order.
const std::vector<std::string> kGrantedKeys = {
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|orvane_version",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|theme",
    "plugin:window|title",
};

// Manifests come out in key order, so "core" sorts first.
TEST(Manifests, are_the_ten_in_their_order) {
    const ManifestMap manifests = build_manifests();
    std::vector<std::string> keys;
    for (const auto& [key, manifest] : manifests)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu",
                                              "core:path", "core:resources", "core:tray", "core:webview",
                                              "core:window"}));
    for (const auto& [key, manifest] : manifests) {
        ASSERT_TRUE(manifest.default_set) << key;
        EXPECT_EQ(manifest.default_set->identifier, "default");
        EXPECT_EQ(manifest.default_set->description, "");
        EXPECT_TRUE(manifest.sets.empty()) << key;
        EXPECT_FALSE(manifest.global_scope_schema) << key;
    }
}

// Each count is twice that group's commands: 163 commands make 326 permissions, so window's 156
// means 78 commands.
TEST(Manifests, hold_two_permissions_per_command_named_by_the_rule) {
    const ManifestMap manifests = build_manifests();
    const std::vector<std::pair<std::string, std::size_t>> counts = {
        {"core:app", 30},  {"core:event", 8},    {"core:image", 10},
        {"core:menu", 44}, {"core:path", 16},    {"core:resources", 2},
        {"core:tray", 24}, {"core:webview", 36}, {"core:window", 156},
    };
    std::size_t commands = 0, permissions = 0;
    for (const auto& [key, count] : counts) {
        const Manifest* manifest = find_manifest(manifests, key);
        ASSERT_NE(manifest, nullptr) << key;
        EXPECT_EQ(manifest->permissions.size(), count) << key;
        permissions += manifest->permissions.size();
        // `substr(5)` strips the "core:" prefix to find the command group by name.
        commands += find_group(key.substr(5))->commands.size();
        // Every permission names one command; the allows all sort before the denies.
        bool seen_deny = false;
        // A deny following an allow is fine; an allow found after `seen_deny` is true fails the
        // check.
        for (const auto& [id, permission] : manifest->permissions) {
            EXPECT_EQ(permission.allow.size() + permission.deny.size(), 1u) << id;
            EXPECT_FALSE(permission.description) << id;
            const bool deny = id.starts_with("deny-");
            EXPECT_FALSE(seen_deny && !deny) << id << " sorts after a deny permission";
            seen_deny = seen_deny || deny;
        }
    }
    EXPECT_EQ(commands, 163u);
    EXPECT_EQ(permissions, 326u);

    const Manifest* window = find_manifest(manifests, "core:window");
    ASSERT_TRUE(window->permissions.contains("allow-set-title"));
    EXPECT_EQ(window->permissions.at("allow-set-title").allow, std::vector<std::string>{"set_title"});
    EXPECT_EQ(window->permissions.at("deny-set-title").deny, std::vector<std::string>{"set_title"});
    // The permission id is "allow-" followed by the command with underscores turned into hyphens.
    EXPECT_EQ(allow_permission("set_as_windows_menu_for_nsapp"), "allow-set-as-windows-menu-for-nsapp");
}

// Identifiers resolve within the named manifest, so "allow-remove-at" under core:tray resolves to
// nothing.
TEST(Manifests, remove_at_exists_only_in_the_menu_group) {
    const ManifestMap manifests = build_manifests();
    for (const auto& [key, manifest] : manifests)
        EXPECT_EQ(manifest.permissions.contains("allow-remove-at"), key == "core:menu") << key;
    EXPECT_EQ(resolve_reference(manifests, "allow-remove-at", "core:menu").allowed,
              std::vector<std::string>{"plugin:menu|remove_at"});
    EXPECT_TRUE(resolve_reference(manifests, "allow-remove-at", "core:tray").allowed.empty());
}

TEST(Manifests, tray_and_menu_set_icon_are_different_commands_under_one_identifier) {
    const ManifestMap manifests = build_manifests();
    EXPECT_EQ(resolve_reference(manifests, "allow-set-icon", "core:tray").allowed,
              std::vector<std::string>{"plugin:tray|set_icon"});
    EXPECT_EQ(resolve_reference(manifests, "allow-set-icon", "core:menu").allowed,
              std::vector<std::string>{"plugin:menu|set_icon"});
    EXPECT_EQ(resolve_reference(manifests, "deny-set-icon", "core:window").denied,
              std::vector<std::string>{"plugin:window|set_icon"});
}

// Comparing as sets checks membership; the size check catches a duplicate reference.
TEST(Manifests, default_sets_reference_exactly_the_granted_allow_permissions) {
    const ManifestMap manifests = build_manifests();
    for (const auto& group : command_groups()) {
        const Manifest* manifest = find_manifest(manifests, "core:" + std::string(group.name));
        std::set<std::string> expected;
        for (auto command : group.granted)
            expected.insert(allow_permission(command));
        const auto& refs = manifest->default_set->permissions;
        EXPECT_EQ(std::set<std::string>(refs.begin(), refs.end()), expected) << group.name;
        EXPECT_EQ(refs.size(), expected.size()) << group.name << " references a permission twice";
        for (const auto& ref : refs)
            EXPECT_TRUE(manifest->permissions.contains(ref)) << ref;
    }
}

// Core's default lists the nine group defaults in a fixed order that is not alphabetical.
// Resolving it gives the union of their keys, 92 in all, with no denies.
TEST(Manifests, core_is_the_union_of_the_nine_defaults_and_holds_no_permission) {
    const ManifestMap manifests = build_manifests();
    const Manifest* core = find_manifest(manifests, "core");
    EXPECT_TRUE(core->permissions.empty());
    EXPECT_EQ(core->default_set->permissions,
              (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                        "core:webview:default", "core:app:default", "core:image:default",
                                        "core:resources:default", "core:menu:default", "core:tray:default"}));

    std::set<std::string> union_of_groups;
    for (const auto& group : command_groups())
        for (const auto& key :
             resolve_reference(manifests, "core:" + std::string(group.name) + ":default").allowed)
            union_of_groups.insert(key);
    const Resolution core_resolution = resolve_reference(manifests, "core:default");
    EXPECT_EQ(std::set<std::string>(core_resolution.allowed.begin(), core_resolution.allowed.end()),
              union_of_groups);
    EXPECT_EQ(core_resolution.allowed.size(), 92u);
    EXPECT_TRUE(core_resolution.denied.empty());
}

// Each key holds one grant for the local origin in window "main"; the authority built from
// defaults has the same table, no refusals and no app manifest.
TEST(Grants, are_the_92_keys_in_byte_order_each_local_to_main) {
    const GrantTable grants = build_grant_table(build_manifests());
    std::vector<std::string> keys;
    for (const auto& [key, list] : grants) {
        keys.push_back(key);
        ASSERT_EQ(list.size(), 1u) << key;
        EXPECT_EQ(list[0], (CommandGrant{Origin::Kind::Local, {}, {"main"}, {}, std::nullopt})) << key;
    }
    EXPECT_EQ(keys, kGrantedKeys);
    EXPECT_TRUE(std::is_sorted(kGrantedKeys.begin(), kGrantedKeys.end()));

    const AccessAuthority authority = AccessAuthority::create();
    EXPECT_EQ(authority.grants(), grants);
    EXPECT_TRUE(authority.refusals().empty());
    EXPECT_FALSE(authority.has_app_manifest());
}

}  // namespace
}  // namespace orvane::access
