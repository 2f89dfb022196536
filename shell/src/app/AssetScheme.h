#pragma once

#include <webkit2/webkit2.h>

#include "lib/EmbeddedAssets.h"
#include "lib/Result.h"

namespace orvane::app {

// The scheme of the shell's local origin, "orvane://localhost".
inline constexpr const char* kLocalScheme = "orvane";

// Registers the "orvane" scheme on the context: secure (so the page is a secure context),
// CORS-enabled, answered from the embedded asset table. Each request is computed on a worker
// thread and finished on the main thread. The handler lives as long as the context.
Result<void> install_asset_scheme(WebKitWebContext* context, EmbeddedAssets assets);

}  // namespace orvane::app
