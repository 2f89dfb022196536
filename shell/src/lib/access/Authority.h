#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/access/Manifests.h"

namespace orvane::access {

// Shell-style glob over a whole text: "*" any run of characters, "?" one character (a UTF-8
// sequence), anything else itself.
bool glob_match(std::string_view pattern, std::string_view text);

// Where a call comes from, as the shell (not the page) knows it.
struct Origin {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Remote;
    std::string url;  // the frame's address or origin; for remote calls what patterns match against

    static Origin local(std::string url = {}) { return {Kind::Local, std::move(url)}; }
    static Origin remote(std::string url) { return {Kind::Remote, std::move(url)}; }
    bool is_local() const { return kind == Kind::Local; }
};

// The shell's own local origin.
inline constexpr std::string_view kLocalScheme = "orvane";
inline constexpr std::string_view kLocalHost = "localhost";

// Local only for an address on orvane://localhost (scheme and host compared without case, no
// user, no port). Opaque origins ("null"), about:, data:, blob: and everything else are remote.
Origin classify_origin(std::string_view frame_url);

struct CommandGrant {
    Origin::Kind context = Origin::Kind::Local;
    std::vector<std::string> remote_urls;  // glob patterns; only for remote grants
    std::vector<std::string> windows;      // glob patterns over window labels
    std::vector<std::string> webviews;     // glob patterns over webview labels
    std::optional<std::uint64_t> scope;    // key into the command-scope table

    friend bool operator==(const CommandGrant&, const CommandGrant&) = default;
};

// Command key → grants, keys in byte order.
using GrantTable = std::map<std::string, std::vector<CommandGrant>>;

// The 92 grants: the expansion of the core default set, each local to the window "main".
GrantTable build_grant_table(const ManifestMap& manifests);

// The bridge's internal command that collects the data of a streamed answer.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__channel__|fetch";

struct AccessDecision {
    enum class Kind { Allowed, Refused };
    Kind kind = Kind::Refused;
    std::string message;  // the refusal text
    bool allowed() const { return kind == Kind::Allowed; }
};

// The access-control tables of the application context. Read-only once built; every
// resolution takes the lock, as the tables would be guarded if they ever changed.
class AccessAuthority {
public:
    // The manifests, the grant table derived from their default sets, empty refusal and scope
    // tables, and no application commands.
    static AccessAuthority create();

    // No manifests and no grants: every command is refused.
    AccessAuthority() : AccessAuthority({}, {}, {}, false) {}
    AccessAuthority(ManifestMap manifests, GrantTable grants, GrantTable refusals, bool has_app_manifest);
    AccessAuthority(const AccessAuthority& other);
    AccessAuthority& operator=(const AccessAuthority& other);
    AccessAuthority(AccessAuthority&&) noexcept = default;
    AccessAuthority& operator=(AccessAuthority&&) noexcept = default;

    const ManifestMap& manifests() const { return m_manifests; }
    const GrantTable& grants() const { return m_grants; }
    const GrantTable& refusals() const { return m_refusals; }
    bool has_app_manifest() const { return m_has_app_manifest; }

    // The grants that allow the call, or nothing.
    std::optional<std::vector<CommandGrant>> resolve(std::string_view key, std::string_view window_label,
                                                     std::string_view webview_label,
                                                     const Origin& origin) const;

    // Whether the call may go on to dispatch, with the refusal text when not.
    AccessDecision check(std::string_view key, std::string_view window_label, std::string_view webview_label,
                         const Origin& origin) const;

private:
    ManifestMap m_manifests;
    GrantTable m_grants;
    GrantTable m_refusals;
    bool m_has_app_manifest = false;
    std::unique_ptr<std::mutex> m_lock = std::make_unique<std::mutex>();
};

// "Command " + key + " not allowed by ACL"
std::string not_allowed_message(std::string_view key);
// "Command " + name + " not found"; for a "plugin:" key the name after the first "|".
std::string not_found_message(std::string_view key);

}  // namespace orvane::access
