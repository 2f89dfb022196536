#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::access {

// The app group's query of our shell's own version.
inline constexpr std::string_view kShellVersionCommand = "orvane_version";

// One built-in command group as compiled in: every command (by name) and the ones its default
// permission set grants, in the set's own order.
struct CommandGroup {
    std::string_view name;
    std::span<const std::string_view> commands;
    std::span<const std::string_view> granted;
};

// The nine groups, by name.
std::span<const CommandGroup> command_groups();
const CommandGroup* find_group(std::string_view name);

struct PermissionSet {
    std::string identifier;                // "default"
    std::string description;               // empty
    std::vector<std::string> permissions;  // references, in the set's order
};

struct Permission {
    std::string identifier;
    std::optional<std::string> description;  // absent
    std::vector<std::string> allow;          // command names of the manifest's group
    std::vector<std::string> deny;
};

struct Manifest {
    std::optional<PermissionSet> default_set;
    std::map<std::string, Permission> permissions;   // by identifier
    std::map<std::string, PermissionSet> sets;       // empty
    std::optional<std::string> global_scope_schema;  // absent
};

// Manifests in their order of insertion: "core", "core:app", ... "core:window".
using ManifestMap = std::vector<std::pair<std::string, Manifest>>;

// "allow-" / "deny-" + the name with every "_" turned into "-".
std::string allow_permission(std::string_view command);
std::string deny_permission(std::string_view command);

// "plugin:" + group + "|" + command.
std::string command_key(std::string_view group, std::string_view command);

ManifestMap build_manifests();

const Manifest* find_manifest(const ManifestMap& manifests, std::string_view key);

// The command keys a reference allows and denies.
struct Resolution {
    std::vector<std::string> allowed;  // in expansion order, each once
    std::vector<std::string> denied;
};

// Expands a reference: "<manifest>:<set>" names a set of that manifest ("core:window:default",
// "core:default"); a bare identifier names a permission or set of `within`. Unknown references
// expand to nothing.
Resolution resolve_reference(const ManifestMap& manifests, std::string_view reference,
                             std::string_view within = "core");

}  // namespace orvane::access
