// Bounded property test: random and hostile addresses never crash, hang or escape the table.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "FixtureAssets.h"
#include "TestSupport.h"
#include "lib/AssetServing.h"

namespace orvane {
namespace {

// Independent check: well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool valid_utf8(std::string_view s) {
    // A lead byte gives the length of its sequence: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx
    // 4. A continuation byte or 11111xxx gives 0 and fails.
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return false;
        // `0x7F >> len` keeps 5, 4 or 3 payload bits for lengths 2, 3 and 4: lead byte 0xE6 with
        // length 3 gives 0x06.
        std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (int k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Each length has a smallest code point, which rejects overlong forms. C0 AF decodes to
        // 0x2F, which is below 0x80 and so fails.
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Generates hostile request paths from a seeded Mersenne Twister, so the same seed always gives
// the same sequence.
class HostilePaths {
public:
    explicit HostilePaths(std::uint32_t seed) : m_rng(seed) {}

    std::string next() {
        // One draw in 200 gives a run of 1 MiB of 'a' followed by a known key.
        if (pick(200) == 0)
            return std::string(1 << 20, 'a') + known();  // huge
        switch (pick(6)) {
            case 0:
                return random_bytes(pick(64));
            case 1:
                return percent_soup(pick(200));
            case 2:
                // A run of up to 70000 copies of one character drawn from / . % a and backslash.
                return std::string(1 + pick(70000), "/.%a\\"[pick(5)]);  // long runs
            case 3:
                return mutate(known());
            case 4: {
                std::string s;
                for (std::size_t n = pick(40); n > 0; --n)
                    s += std::vector<std::string>{
                        "..", "/", "\\",         ".", "%2e", "%2F", "%00", std::string(1, '\0'),
                        "?",  "#", "index.html", "%", "%E6", "\xFF"}[pick(14)];
                return s;
            }
            default:
                // Reached when pick(6) gives 5: a known key, up to two extra slashes, then a query
                // of random bytes.
                return "/" + known() + std::string(pick(3), '/') + "?" + random_bytes(pick(10));
        }
    }

private:
    // Uniform over 0 to n-1, so n must be at least 1; mutate checks that the string is not empty
    // before picking a position in it.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng); }
    std::string random_bytes(std::size_t n) {
        std::string s(n, '\0');
        for (char& c : s)
            c = static_cast<char>(pick(256));
        return s;
    }
    std::string percent_soup(std::size_t n) {
        static constexpr std::string_view kHex = "0123456789abcdefABCDEFzZ%";
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += pick(3) == 0 ? '%' : kHex[pick(kHex.size())];
        return s;
    }
    std::string known() {
        static const std::vector<std::string> keys = {"/index.html",         "/console",
                                                      "/assets/app.js",      "/guide/",
                                                      "/favicon/main%2Epng", "/%E6%96%87%E6%A1%A3/"};
        return keys[pick(keys.size())];
    }
    std::string mutate(std::string s) {
        // Overwrites 1 to 4 random positions of a known key with random bytes.
        for (std::size_t n = 1 + pick(4); n > 0 && !s.empty(); --n)
            s[pick(s.size())] = static_cast<char>(pick(256));
        return s;
    }
    std::mt19937 m_rng;
};

TEST(AssetProperty, hostile_addresses_are_always_answered_from_the_table) {
    const EmbeddedAssets assets = fixture_assets();
    // The decoded contents of every stored entry, so a response body can be checked against all
    // stored files without knowing which one was chosen.
    std::set<std::vector<unsigned char>> stored;
    for (std::string_view key : assets.keys())
        stored.insert(*assets.get(key));

    // The fixed seed gives the same 1000 paths on every run, so a failure can be reproduced from
    // its iteration number.
    HostilePaths gen(20261215);
    for (int i = 0; i < 1000; ++i) {
        const std::string path = gen.next();
        SCOPED_TRACE("iteration " + std::to_string(i));

        AssetResponse r = serve_asset(assets, std::string(kLocalOrigin) + path);
        ASSERT_EQ(r.status, 200);
        ASSERT_TRUE(stored.count(r.body)) << "served bytes that are no stored file";
        ASSERT_FALSE(r.content_type.empty());
        ASSERT_NE(r.header("Access-Control-Allow-Origin"), nullptr);

        ResolvedAsset resolved = resolve_asset(assets, path);
        ASSERT_TRUE(resolved.bytes);
        // Even after random bytes, the normalised path must be well-formed UTF-8.
        ASSERT_TRUE(valid_utf8(resolved.path));
    }
}

TEST(AssetProperty, a_table_of_broken_streams_always_misses_with_the_path) {
    // The table's only entry cannot decode, so every lookup misses, including the index.html
    // fallback.
    const unsigned char garbage[] = {0x1b, 0xff, 0xff, 0xff, 0x00, 0x01};
    const AssetEntry entries[] = {{"/index.html", garbage, sizeof garbage, 64}};
    const EmbeddedAssets broken(entries, {});

    HostilePaths gen(7);
    for (int i = 0; i < 500; ++i) {
        const std::string path = gen.next();
        AssetResponse r = serve_asset(broken, std::string(kLocalOrigin) + path);
        ASSERT_EQ(r.status, 500);
        const std::string body = test::text_of(r.body);
        // `rfind` from position 0 matches only at the start, so this checks the message prefix.
        ASSERT_EQ(body.rfind("asset not found: ", 0), 0u);
        ASSERT_TRUE(valid_utf8(body));
    }
}

}  // namespace
}  // namespace orvane
