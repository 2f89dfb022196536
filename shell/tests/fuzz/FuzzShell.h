#pragma once

#include <memory>

#include "../access/Fakes.h"

namespace orvane::access::fuzz {

// The test shell the bridge targets call. Building one costs more than a call, so it is kept, but
// made afresh every few thousand inputs: what calls leave in it (logs, resources) stays small.
inline testing::TestShell& shell() {
    static std::unique_ptr<testing::TestShell> current;
    static unsigned calls = 0;
    if (!current || ++calls % 4096 == 0)
        current = std::make_unique<testing::TestShell>();
    current->log.clear();
    current->delivered.clear();
    return *current;
}

}  // namespace orvane::access::fuzz
