/*
 * Declares a SHA-256 digest of 32 bytes and a base64 text encoding, both over read-only byte
 * spans.
 */
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace orvane::tools {

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data);
std::string base64(std::span<const std::uint8_t> data);

}  // namespace orvane::tools
