#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/EmbeddedAssets.h"
#include "lib/Result.h"

namespace orvane {

// The shell's local origin: a custom scheme with a fixed host.
inline constexpr std::string_view kLocalOrigin = "orvane://localhost";

struct ResolvedAsset {
    std::string path;  // the normalised requested path, e.g. "index.html", "tools/pictoloom"
    std::optional<std::vector<unsigned char>> bytes;  // nullopt: all candidates missed
};

// Path → the first stored, decodable file among path, path.html, path/index.html, index.html.
ResolvedAsset resolve_asset(const EmbeddedAssets& assets, std::string_view path);

// Relative candidate → rooted key: splits at "/" and "\", drops empty and "." segments, keeps "..".
std::string asset_key(std::string_view relative);

// The Content-Type for the requested path and the bytes actually served.
std::string guess_mime_type(std::string_view path, std::span<const unsigned char> bytes);

struct AssetResponse {
    int status = 200;
    std::string reason;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;  // includes Content-Type
    std::vector<unsigned char> body;

    // First header of that name (case-insensitive), or nullptr.
    const std::string* header(std::string_view name) const;
};

// uri: the whole request address as the webview layer gives it, e.g.
// "orvane://localhost/tools/x?y#z". Any method is answered alike.
AssetResponse serve_asset(const EmbeddedAssets& assets, std::string_view uri,
                          std::string_view page_origin = kLocalOrigin);

// serve_asset for a worker thread: an exception (an allocation that fails, say) comes back as
// the error the program has to end on, instead of escaping the thread and aborting.
Result<AssetResponse> serve_asset_on_worker(const EmbeddedAssets& assets, std::string_view uri) noexcept;

// A request the webview layer cannot read: 400 "Bad Request".
AssetResponse bad_request();

}  // namespace orvane
