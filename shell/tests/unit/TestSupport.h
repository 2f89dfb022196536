#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#ifndef ORVANE_FIXTURE_DIR
#error "ORVANE_FIXTURE_DIR must point at shell/tests/fixtures"
#endif

namespace orvane::test {

inline std::vector<unsigned char> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

inline std::string text_of(const std::vector<unsigned char>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A file of the fixture distribution directory, as stored on disk.
inline std::vector<unsigned char> fixture_file(std::string_view relative) {
    std::ifstream in(std::string(ORVANE_FIXTURE_DIR) + "/dist/" + std::string(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace orvane::test
