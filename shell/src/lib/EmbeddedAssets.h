#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvane {

// One stored file: its rooted key ("/index.html") and its bytes as one brotli stream.
// The bytes live in the executable; entries only point at them.
struct AssetEntry {
    std::string_view key;
    const unsigned char* data;
    std::size_t size;
};

// The embedded-assets record: a read-only view of a table sorted by key (byte order)
// plus the hash sources of the shell's own scripts. Cheap to copy; shared across threads.
class EmbeddedAssets {
public:
    EmbeddedAssets() = default;
    EmbeddedAssets(std::span<const AssetEntry> sorted_table, std::span<const std::string_view> script_hashes);

    // Decompressed bytes of the file stored under exactly `key`; nullopt when nothing is
    // stored there or the stream does not decode.
    std::optional<std::vector<unsigned char>> get(std::string_view key) const;
    // The stored entry itself (compressed), or nullptr.
    const AssetEntry* find(std::string_view key) const;
    std::vector<std::string_view> keys() const;
    std::span<const std::string_view> script_hashes() const { return m_script_hashes; }

private:
    std::span<const AssetEntry> m_table;
    std::span<const std::string_view> m_script_hashes;
};

// Decodes one complete brotli stream; nullopt on a corrupt or truncated stream.
std::optional<std::vector<unsigned char>> brotli_decompress(std::span<const unsigned char> compressed);

// The table generated from the interface's distribution directory (target orvane_assets).
EmbeddedAssets interface_assets();

}  // namespace orvane
