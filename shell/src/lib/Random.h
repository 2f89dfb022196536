#pragma once

#include <span>

#include "lib/Result.h"

namespace orvane {

// Fills `out` from the operating system's cryptographic random source.
Result<void> fill_secure_random(std::span<unsigned char> out);

}  // namespace orvane
