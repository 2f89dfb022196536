#pragma once

#include <span>
#include <string>

namespace orvane {

// Z85 text of `bytes`; the length must be a multiple of 4 (else an empty string).
std::string z85_encode(std::span<const unsigned char> bytes);

// A fresh invoke key: 16 bytes from getrandom(2) as 20 characters of Z85.
std::string make_invoke_key();

}  // namespace orvane
