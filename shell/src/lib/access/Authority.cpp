/*
 * Decides whether a command call may proceed. classify_origin sorts a frame address into local or
 * remote, and build_grant_table turns the core default set into local grants for the window
 * "main". AccessAuthority holds the manifests and the grant and refusal tables; check decides each
 * call and falls back to resolve, which filters the grants under the lock. glob_match, used for
 * labels and remote addresses, walks the text once with a single back-track point.
 */
#include "lib/access/Authority.h"
#include "lib/access/Encoding.h"

#include <cctype>

namespace orvane::access {

namespace {

// Length of the UTF-8 sequence starting at `s[i]` (1 for stray bytes).
std::size_t sequence_length(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the expected length, so 0xE4 gives 3. If a following byte is missing or
    // is not a continuation byte (10xxxxxx), only the bytes before it count, so a broken sequence
    // never swallows the next character.
    std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    for (std::size_t k = 1; k < n; ++k)
        if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return k;
    return n;
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
    for (const auto& pattern : patterns)
        if (glob_match(pattern, text))
            return true;
    return false;
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
    // Greedy matching with one back-track point: linear in practice, never exponential.
    std::size_t p = 0, t = 0;
    // star is the pattern index of the last '*' seen and star_text the text index it was tried at;
    // npos means no '*' yet, so a mismatch fails at once.
    std::size_t star = std::string_view::npos, star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_text = t;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t += sequence_length(text, t);
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // Back-track: let the last '*' absorb one more character and retry the rest of the
            // pattern. Tracing "a*c" over "abbc": the star first absorbs nothing, 'c' fails on 'b'
            // twice and each time the star takes one more, then 'c' matches at index 3.
            p = star + 1;
            star_text += sequence_length(text, star_text);
            t = star_text;
        } else {
            return false;
        }
    }
    // The text is used up, so only trailing stars may remain; anything else left in the pattern
    // fails.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

Origin classify_origin(std::string_view frame_url) {
    const std::string url(frame_url);
    const auto scheme_end = frame_url.find("://");
    if (scheme_end == std::string_view::npos ||
        !equals_ignoring_case(frame_url.substr(0, scheme_end), kLocalScheme))
        return Origin::remote(url);
    const std::string_view rest = frame_url.substr(scheme_end + 3);
    const auto authority_end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, authority_end);
    if (!equals_ignoring_case(authority, kLocalHost))
        return Origin::remote(url);
    // Any space or control byte anywhere in the address makes it remote, even with the right
    // scheme and host.
    for (char c : frame_url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return Origin::remote(url);
    return Origin::local(url);
}

GrantTable build_grant_table(const ManifestMap& manifests) {
    GrantTable table;
    const Resolution core = resolve_reference(manifests, "core:default");
    for (const auto& key : core.allowed)
        table[key].push_back(CommandGrant{Origin::Kind::Local, {}, {"main"}, {}, std::nullopt});
    return table;
}

AccessAuthority AccessAuthority::create() {
    ManifestMap manifests = build_manifests();
    GrantTable grants = build_grant_table(manifests);
    return AccessAuthority(std::move(manifests), std::move(grants), {}, false);
}

AccessAuthority::AccessAuthority(ManifestMap manifests, GrantTable grants, GrantTable refusals,
                                 bool has_app_manifest)
    : m_manifests(std::move(manifests)),
      m_grants(std::move(grants)),
      m_refusals(std::move(refusals)),
      m_has_app_manifest(has_app_manifest) {}

AccessAuthority::AccessAuthority(const AccessAuthority& other)
    : m_manifests(other.m_manifests),
      m_grants(other.m_grants),
      m_refusals(other.m_refusals),
      m_has_app_manifest(other.m_has_app_manifest) {}

AccessAuthority& AccessAuthority::operator=(const AccessAuthority& other) {
    if (this != &other) {
        m_manifests = other.m_manifests;
        m_grants = other.m_grants;
        m_refusals = other.m_refusals;
        m_has_app_manifest = other.m_has_app_manifest;
        // A moved-from target holds no mutex, so it gets a new one here and resolve can still
        // lock.
        if (!m_lock)
            m_lock = std::make_unique<std::mutex>();
    }
    return *this;
}

std::optional<std::vector<CommandGrant>> AccessAuthority::resolve(std::string_view key,
                                                                  std::string_view window_label,
                                                                  std::string_view webview_label,
                                                                  const Origin& origin) const {
    std::lock_guard guard(*m_lock);
    const std::string k(key);
    // A refusal for the key wins over any grant.
    if (m_refusals.contains(k))
        return std::nullopt;
    const auto it = m_grants.find(k);
    if (it == m_grants.end())
        return std::nullopt;
    std::vector<CommandGrant> kept;
    for (const auto& grant : it->second) {
        // A local call needs a local grant; a remote call needs a remote grant whose address
        // patterns match the frame's address.
        const bool context_matches = origin.is_local() ? grant.context == Origin::Kind::Local
                                                       : grant.context == Origin::Kind::Remote &&
                                                             any_matches(grant.remote_urls, origin.url);
        if (!context_matches)
            continue;
        // Either label is enough: a match on the webview patterns or on the window patterns.
        if (any_matches(grant.webviews, webview_label) || any_matches(grant.windows, window_label))
            kept.push_back(grant);
    }
    if (kept.empty())
        return std::nullopt;
    return kept;
}

AccessDecision AccessAuthority::check(std::string_view key, std::string_view window_label,
                                      std::string_view webview_label, const Origin& origin) const {
    if (key == kChannelFetchCommand)
        return {AccessDecision::Kind::Allowed, {}};
    // Only a local, non-plugin call with no application manifest passes without a lookup. Every
    // plugin key, every remote caller, and every call once an application manifest exists needs a
    // matching grant.
    const bool must_resolve = key.starts_with("plugin:") || !origin.is_local() || m_has_app_manifest;
    if (!must_resolve || resolve(key, window_label, webview_label, origin))
        return {AccessDecision::Kind::Allowed, {}};
    return {AccessDecision::Kind::Refused, not_allowed_message(key)};
}

std::string not_allowed_message(std::string_view key) {
    std::string text = "Command ";
    text.append(key);
    text.append(" not allowed by ACL");
    return text;
}

std::string not_found_message(std::string_view key) {
    std::string_view name = key;
    // For "plugin:window|title" the message names "title"; a key without "plugin:" or without "|"
    // is named whole.
    if (key.starts_with("plugin:"))
        if (const auto bar = key.find('|'); bar != std::string_view::npos)
            name = key.substr(bar + 1);
    std::string text = "Command ";
    text.append(name);
    text.append(" not found");
    return text;
}

}  // namespace orvane::access
