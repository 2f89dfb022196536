#include "lib/EmbeddedAssets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace orvane {

EmbeddedAssets::EmbeddedAssets(std::span<const AssetEntry> sorted_table,
                               std::span<const std::string_view> script_hashes)
    : m_table(sorted_table), m_script_hashes(script_hashes) {}

const AssetEntry* EmbeddedAssets::find(std::string_view key) const {
    auto it = std::lower_bound(m_table.begin(), m_table.end(), key,
                               [](const AssetEntry& e, std::string_view k) { return e.key < k; });
    if (it == m_table.end() || it->key != key)
        return nullptr;
    return &*it;
}

std::optional<std::vector<unsigned char>> EmbeddedAssets::get(std::string_view key) const {
    const AssetEntry* entry = find(key);
    if (!entry)
        return std::nullopt;
    return brotli_decompress({entry->data, entry->size}, entry->decoded_size);
}

std::vector<std::string_view> EmbeddedAssets::keys() const {
    std::vector<std::string_view> out;
    out.reserve(m_table.size());
    for (const auto& e : m_table)
        out.push_back(e.key);
    return out;
}

std::optional<std::vector<unsigned char>> brotli_decompress(std::span<const unsigned char> compressed,
                                                            std::size_t decoded_size) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state)
        return std::nullopt;

    // One buffer of the size the build recorded, written once by the decoder: no growth, no
    // copies, and no pages touched twice. The stream must fill it exactly.
    std::vector<unsigned char> out(decoded_size);
    unsigned char spare = 0;  // a stream of an empty file writes nothing, but needs somewhere to point
    std::size_t avail_in = compressed.size();
    const uint8_t* next_in = compressed.data();
    std::size_t avail_out = out.size();
    uint8_t* next_out = out.empty() ? &spare : out.data();
    const BrotliDecoderResult r =
        BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // NEEDS_MORE_OUTPUT: longer than recorded; NEEDS_MORE_INPUT: truncated; trailing bytes: not
    // one clean stream. Each is a stream that does not decode.
    if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_out != 0 || avail_in != 0)
        return std::nullopt;
    return out;
}

}  // namespace orvane
