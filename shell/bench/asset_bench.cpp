// Cost of serving one embedded file per request, against the cost of its brotli decode alone.
// Rows: the largest file of the interface's table, and a script of the size the interface's
// main script reaches (about 1.26 MB), made from the table's own scripts so it compresses like
// them. A request runs on a worker thread and its body is released on another, as in the shell.
//
//   asset-bench [--runs N]      prints one row per file; fails nothing
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lib/AssetServing.h"
#include "lib/EmbeddedAssets.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kLargeScriptBytes = 1'260'000;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The floor: one decode into a buffer that is already there and already touched.
double decode_only_ms(const orvane::AssetEntry& entry, std::vector<unsigned char>& out) {
    std::size_t size = out.size();
    const auto t0 = Clock::now();
    if (BrotliDecoderDecompress(entry.size, entry.data, &size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS) {
        std::fprintf(stderr, "asset-bench: %.*s does not decode\n", static_cast<int>(entry.key.size()),
                     entry.key.data());
        std::exit(1);
    }
    return ms_since(t0);
}

// One request as the shell makes it: computed on a worker, the body released elsewhere.
double request_ms(const orvane::EmbeddedAssets& assets, const std::string& uri, std::size_t expected) {
    std::promise<orvane::AssetResponse> done;
    auto answer = done.get_future();
    double took = 0;
    std::thread worker([&] {
        const auto t0 = Clock::now();
        orvane::AssetResponse r = orvane::serve_asset(assets, uri);
        took = ms_since(t0);
        done.set_value(std::move(r));
    });
    orvane::AssetResponse r = answer.get();
    worker.join();
    if (r.status != 200 || r.body.size() != expected) {
        std::fprintf(stderr, "asset-bench: %s answered %d with %zu bytes\n", uri.c_str(), r.status,
                     r.body.size());
        std::exit(1);
    }
    return took;
}

// Scripts of the table, each copy with its letters permuted so that copies share no long
// matches: the result compresses about as well as real code does.
std::vector<unsigned char> large_script(const orvane::EmbeddedAssets& assets) {
    std::string source;
    for (std::string_view key : assets.keys())
        if (key.ends_with(".js"))
            if (auto bytes = assets.get(key))
                source.append(bytes->begin(), bytes->end());
    if (source.empty())
        source = "function f(a,b){return a+b}\n";
    std::vector<unsigned char> out;
    out.reserve(kLargeScriptBytes);
    unsigned seed = 1;
    while (out.size() < kLargeScriptBytes) {
        std::array<char, 26> letters;
        for (int i = 0; i < 26; ++i)
            letters[static_cast<std::size_t>(i)] = static_cast<char>('a' + i);
        for (std::size_t i = 25; i > 0; --i) {
            seed = seed * 1103515245u + 12345u;
            std::swap(letters[i], letters[(seed >> 16) % (i + 1)]);
        }
        for (char c : source) {
            if (out.size() >= kLargeScriptBytes)
                break;
            out.push_back(static_cast<unsigned char>(
                c >= 'a' && c <= 'z' ? letters[static_cast<std::size_t>(c - 'a')] : c));
        }
    }
    return out;
}

std::vector<unsigned char> compress(const std::vector<unsigned char>& raw) {
    std::size_t size = BrotliEncoderMaxCompressedSize(raw.size());
    std::vector<unsigned char> out(size);
    if (!BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(), raw.data(), &size,
                               out.data())) {
        std::fprintf(stderr, "asset-bench: cannot compress\n");
        std::exit(1);
    }
    out.resize(size);
    return out;
}

void row(const char* label, const orvane::EmbeddedAssets& assets, std::string_view key, int runs) {
    const orvane::AssetEntry* entry = assets.find(key);
    auto decoded = assets.get(key);
    if (!entry || !decoded) {
        std::fprintf(stderr, "asset-bench: %.*s is not in the table\n", static_cast<int>(key.size()),
                     key.data());
        std::exit(1);
    }
    // Interleaved, so a busy machine slows both alike.
    std::vector<unsigned char> floor_buffer(decoded->size() + 1);
    const std::string uri = std::string(orvane::kLocalOrigin) + std::string(key);
    std::vector<double> decodes, requests;
    for (int i = 0; i < runs; ++i) {
        decodes.push_back(decode_only_ms(*entry, floor_buffer));
        requests.push_back(request_ms(assets, uri, decoded->size()));
    }
    const double decode = median(decodes);
    const double request = median(requests);
    std::printf("%-34s %10zu %10zu %10.2f %12.2f %8.2f  %s\n", label, entry->size, decoded->size(), decode,
                request, request / decode, request <= 1.5 * decode ? "within 1.5x" : "OVER 1.5x");
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 41;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));

    const orvane::EmbeddedAssets assets = orvane::interface_assets();
    std::string_view largest;
    std::size_t largest_size = 0;
    for (std::string_view key : assets.keys()) {
        const orvane::AssetEntry* e = assets.find(key);
        if (e && e->decoded_size > largest_size) {
            largest = key;
            largest_size = e->decoded_size;
        }
    }

    const std::vector<unsigned char> script = large_script(assets);
    const std::vector<unsigned char> packed = compress(script);
    const std::array<orvane::AssetEntry, 1> table{
        {{"/assets/large.js", packed.data(), packed.size(), script.size()}}};
    const orvane::EmbeddedAssets synthetic(table, {});

    std::printf("asset serving per request, medians of %d (ms); budget: request <= 1.5 x decode\n", runs);
    std::printf("%-34s %10s %10s %10s %12s %8s\n", "file", "stored B", "decoded B", "decode", "request",
                "ratio");
    const std::string label = "largest: " + std::string(largest);
    row(label.c_str(), assets, largest, runs);
    row("1.26 MB script (built from it)", synthetic, "/assets/large.js", runs);
    return 0;
}
