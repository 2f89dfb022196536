#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "lib/EmbeddedAssets.h"
#include "lib/Result.h"

namespace orvane::app {

// The scheme of the shell's local origin, "orvane://localhost".
inline constexpr const char* kLocalScheme = "orvane";

// Requests to orvane://ipc/…, handed over on the main thread; the route finishes them.
using BridgeRoute = std::function<void(WebKitURISchemeRequest*)>;

// Registers the "orvane" scheme on the context: secure (so the page is a secure context),
// CORS-enabled. The host "ipc" goes to `bridge`; every other request is answered from the
// embedded asset table, computed on a worker thread and finished on the main thread. The
// handler lives as long as the context.
Result<void> install_asset_scheme(WebKitWebContext* context, EmbeddedAssets assets, BridgeRoute bridge);

}  // namespace orvane::app
