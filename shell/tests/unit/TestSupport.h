#pragma once

#include <stdlib.h>

#include <filesystem>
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

// A folder of its own under the system's temporary folder, removed with what it holds.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
        m_path = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace orvane::test
