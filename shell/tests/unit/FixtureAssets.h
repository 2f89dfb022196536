#pragma once

#include "lib/EmbeddedAssets.h"

namespace orvane {
// The table generated from shell/tests/fixtures/dist (scripts: tests/fixtures/scripts/*.js).
EmbeddedAssets fixture_assets();
}  // namespace orvane
