#pragma once

#include <functional>
#include <span>
#include <string>

#include "lib/Random.h"
#include "lib/Result.h"

namespace orvane {

// Z85 text of `bytes`; the length must be a multiple of 4 (else an empty string).
std::string z85_encode(std::span<const unsigned char> bytes);

using RandomSource = std::function<Result<void>(std::span<unsigned char>)>;

// A fresh invoke key: 16 bytes from the system's random source as 20 characters of Z85. Without
// random bytes the bridge cannot be secured: the caller must treat the error as fatal.
Result<std::string> make_invoke_key(const RandomSource& random = fill_secure_random);

}  // namespace orvane
