#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvane {

// One stored file: its rooted key ("/index.html"), its bytes as one brotli stream and the
// length they decode to, known at build time. The bytes live in the executable; entries only
// point at them.
struct AssetEntry {
    std::string_view key;
    const unsigned char* data;
    std::size_t size;
    std::size_t decoded_size = 0;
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

// Decodes one complete brotli stream of exactly `decoded_size` bytes; nullopt on a corrupt or
// truncated stream, or one that decodes to another length.
std::optional<std::vector<unsigned char>> brotli_decompress(std::span<const unsigned char> compressed,
                                                            std::size_t decoded_size);

// The table generated from the interface's distribution directory (target orvane_assets).
EmbeddedAssets interface_assets();

}  // namespace orvane
