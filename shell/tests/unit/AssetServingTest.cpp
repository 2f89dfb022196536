/*
 * Tests the embedded asset table and serve_asset: which stored file and content type answer an
 * address, how the requested path is normalised, what asset_key makes of a candidate, and how
 * guess_mime_type picks a type. Most cases run against the generated fixture table. HandTable
 * builds small tables of fixture streams under chosen keys, together with undecodable ones, to
 * reach misses and the 500 answer. The serve cases show up to four candidates per address: the
 * path itself, the path plus .html, the path's index.html, and finally the root index.html.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "FixtureAssets.h"
#include "TestSupport.h"
#include "lib/AssetServing.h"

namespace orvane {
namespace {

using test::bytes_of;
using test::fixture_file;
using test::text_of;

// The sequence the resolver writes for each undecodable byte run; the normalise cases build their
// expected paths from it.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// --- serve_asset over the generated fixture table --------------------------------------------

struct ServeCase {
    std::string_view name;
    std::string uri;
    std::string_view served_file;  // fixture file whose bytes must be served
    std::string_view content_type;
    // Failure messages print the address instead of the struct's raw bytes.
    friend void PrintTo(const ServeCase& c, std::ostream* os) { *os << c.uri; }
};

class ServeAsset : public ::testing::TestWithParam<ServeCase> {};

TEST_P(ServeAsset, answers_with_the_expected_file_and_type) {
    const ServeCase& c = GetParam();
    AssetResponse r = serve_asset(fixture_assets(), c.uri);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.reason, "OK");
    EXPECT_EQ(r.content_type, c.content_type);
    EXPECT_EQ(r.body, fixture_file(c.served_file)) << "served " << text_of(r.body).substr(0, 60);
    // Exactly these two headers, in this order, make up every successful answer.
    ASSERT_EQ(r.headers.size(), 2u) << "no caching or policy headers";
    EXPECT_EQ(r.headers[0],
              (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", "orvane://localhost"}));
    EXPECT_EQ(r.headers[1],
              (std::pair<std::string, std::string>{"Content-Type", std::string(c.content_type)}));
}

// An address that names no stored file falls back to index.html. So do routes like settings,
// dot-dot paths, which are looked up literally, and any address whose host is not exactly
// localhost, even when the rest of it names a stored file.
const ServeCase kServeCases[] = {
    {"root", "orvane://localhost/", "index.html", "text/html"},
    {"origin_without_slash", "orvane://localhost", "index.html", "text/html"},
    {"index_by_name", "orvane://localhost/index.html", "index.html", "text/html"},
    {"second_candidate", "orvane://localhost/console", "console.html", "text/html"},
    {"second_candidate_with_query", "orvane://localhost/console?tab=1", "console.html", "text/html"},
    {"third_candidate", "orvane://localhost/guide", "guide/index.html", "text/html"},
    {"third_candidate_trailing_slash", "orvane://localhost/guide/", "guide/index.html", "text/html"},
    {"route_of_one_segment", "orvane://localhost/settings", "index.html", "text/html"},
    {"route_of_two_segments", "orvane://localhost/tools/pictoloom", "index.html", "text/html"},
    {"script_relative_to_nested_route_gets_index", "orvane://localhost/tools/assets/app.js", "index.html",
     "text/html"},
    {"query_and_fragment_are_dropped", "orvane://localhost/assets/app.js?v=2#x", "assets/app.js",
     "text/javascript"},
    {"fragment_before_query", "orvane://localhost/assets/app.js#x?v=2", "assets/app.js", "text/javascript"},
    {"percent_encoded_dot", "orvane://localhost/favicon/main%2Epng", "favicon/main.png", "image/png"},
    {"percent_encoded_utf8_key", "orvane://localhost/%E6%96%87%E6%A1%A3/%E8%AF%B4%E6%98%8E.txt",
     "文档/说明.txt", "text/plain"},
    {"keys_are_case_sensitive", "orvane://localhost/Index.html", "index.html", "text/html"},
    {"trailing_slash_without_page", "orvane://localhost/legal/", "index.html", "text/html"},
    {"dot_dot_is_never_resolved", "orvane://localhost/assets/../console.html", "index.html", "text/html"},
    {"dot_dot_above_root", "orvane://localhost/../console.html", "index.html", "text/html"},
    {"empty_and_dot_segments_dropped", "orvane://localhost/assets//./app.js", "assets/app.js",
     "text/javascript"},
    {"backslash_separates", "orvane://localhost/assets\\app.js", "assets/app.js", "text/javascript"},
    {"svg_typed_by_extension", "orvane://localhost/icons/logo.svg", "icons/logo.svg", "image/svg+xml"},
    {"text_file", "orvane://localhost/docs/readme.txt", "docs/readme.txt", "text/plain"},
    {"json_file", "orvane://localhost/docs/data.json", "docs/data.json", "application/json"},
    {"css_file", "orvane://localhost/assets/app.css", "assets/app.css", "text/css"},
    {"page_without_its_extension", "orvane://localhost/legal/terms-of-service", "legal/terms-of-service.html",
     "text/html"},
    {"another_origin", "http://127.0.0.1:7001/console", "index.html", "text/html"},
    {"short_address", "orvane://local", "index.html", "text/html"},
    {"host_that_only_starts_like_ours", "orvane://localhost.evil/console", "index.html", "text/html"},
    // Without the host guard these would name a file of ours.
    {"host_run_into_a_file_name", "orvane://localhostconsole.html", "index.html", "text/html"},
    {"host_ended_by_a_backslash", "orvane://localhost\\console.html", "index.html", "text/html"},
    {"empty_address", "", "index.html", "text/html"},
};

// Each case's name becomes the test's name, so names must be unique and contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixture, ServeAsset, ::testing::ValuesIn(kServeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The third argument is the page origin, which is echoed in Access-Control-Allow-Origin. The
// lower-case lookup shows that header() ignores case.
TEST(ServeAssetHeaders, allow_origin_is_the_page_origin_also_on_a_miss) {
    AssetResponse found = serve_asset(fixture_assets(), "orvane://localhost/", "http://127.0.0.1:4173");
    ASSERT_NE(found.header("access-control-allow-origin"), nullptr);
    EXPECT_EQ(*found.header("Access-Control-Allow-Origin"), "http://127.0.0.1:4173");

    // Even a table with no entries answers with the header, on the 500 path.
    AssetResponse missed = serve_asset(EmbeddedAssets{}, "orvane://localhost/x", "http://127.0.0.1:4173");
    ASSERT_NE(missed.header("Access-Control-Allow-Origin"), nullptr);
    EXPECT_EQ(*missed.header("Access-Control-Allow-Origin"), "http://127.0.0.1:4173");
}

TEST(ServeAssetHeaders, html_is_served_as_stored) {
    // The webview layer passes no method: a POST is answered from the address alone,
    // and no nonce or policy is written into pages.
    AssetResponse r = serve_asset(fixture_assets(), "orvane://localhost/index.html");
    EXPECT_EQ(r.body, fixture_file("index.html"));
    EXPECT_EQ(r.header("Content-Security-Policy"), nullptr);
    EXPECT_EQ(r.header("Cache-Control"), nullptr);
}

TEST(BadRequest, is_400_with_its_reason_phrase) {
    AssetResponse r = bad_request();
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.reason, "Bad Request");
}

// --- streams that fail to decode ---------------------------------------------------------------

const unsigned char kGarbage[] = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x11, 0x22, 0x33, 0x44};

// A table of its own: fixture streams under chosen keys, plus broken ones.
struct HandTable {
    // assets() builds a fresh table from the entries on each call.
    std::vector<AssetEntry> entries;
    EmbeddedAssets assets() const { return {entries, {}}; }
};

// Copies a fixture entry's stream pointer, size and decoded size under a new key.
AssetEntry stored(std::string_view key, std::string_view fixture_key) {
    const AssetEntry* e = fixture_assets().find(fixture_key);
    EXPECT_NE(e, nullptr) << fixture_key;
    return {key, e->data, e->size, e->decoded_size};
}

// /broken misses because its stream does not decode, so the next candidate, /broken.html, wins
// with console's bytes. The reported path stays "broken".
TEST(UndecodableStream, counts_as_a_miss_and_the_next_candidate_wins) {
    HandTable t{{
        {"/broken", kGarbage, sizeof kGarbage, 64},
        stored("/broken.html", "/console.html"),
        stored("/index.html", "/index.html"),
    }};
    ResolvedAsset r = resolve_asset(t.assets(), "/broken");
    EXPECT_EQ(r.path, "broken");
    ASSERT_TRUE(r.bytes);
    EXPECT_EQ(*r.bytes, fixture_file("console.html"));
}

// Each entry differs from the sound stream in one way: trailing byte, cut stream, no bytes, or a
// recorded length off by one or set to 0. get must refuse all of them, so a stream counts only if
// it ends cleanly at exactly the recorded length.
TEST(UndecodableStream, truncated_or_padded_streams_are_misses) {
    const AssetEntry* index = fixture_assets().find("/index.html");
    ASSERT_NE(index, nullptr);
    std::vector<unsigned char> padded(index->data, index->data + index->size);
    padded.push_back(0x00);
    const std::size_t length = index->decoded_size;
    HandTable t{{
        {"/padded", padded.data(), padded.size(), length},
        {"/truncated", index->data, index->size / 2, length},
        {"/empty", index->data, 0, length},
        // The stream itself is sound, but not of the length the build recorded.
        {"/longer-than-recorded", index->data, index->size, length - 1},
        {"/shorter-than-recorded", index->data, index->size, length + 1},
        {"/recorded-as-empty", index->data, index->size, 0},
    }};
    for (std::string_view key : {"/padded", "/truncated", "/empty", "/longer-than-recorded",
                                 "/shorter-than-recorded", "/recorded-as-empty"})
        EXPECT_FALSE(t.assets().get(key)) << key;
    // The same stream with its true length decodes, which shows that the misses above come from
    // the changes alone.
    const HandTable sound{{{"/index.html", index->data, index->size, length}}};
    EXPECT_EQ(sound.assets().get("/index.html"), fixture_file("index.html"));
}

TEST(EmbeddedTable, records_each_file_s_decoded_length) {
    for (std::string_view key : fixture_assets().keys()) {
        const AssetEntry* e = fixture_assets().find(key);
        auto bytes = fixture_assets().get(key);
        ASSERT_TRUE(bytes) << key;
        EXPECT_EQ(e->decoded_size, bytes->size()) << key;
        // A key without its leading slash names the fixture file, so "/assets/app.js" is compared
        // with assets/app.js.
        EXPECT_EQ(*bytes, fixture_file(key.substr(1))) << key;
    }
}

TEST(ServeAssetOnWorker, answers_like_serve_asset_and_turns_a_failed_allocation_into_an_error) {
    auto served = serve_asset_on_worker(fixture_assets(), "orvane://localhost/console");
    ASSERT_TRUE(served);
    EXPECT_EQ(served.value().body, fixture_file("console.html"));

    // A recorded length no allocation can give: the buffer for it throws on the worker.
    const AssetEntry* index = fixture_assets().find("/index.html");
    ASSERT_NE(index, nullptr);
    // SIZE_MAX as the recorded length makes the output buffer impossible to allocate, so the
    // worker's throw must come back as an error.
    const HandTable impossible{{{"/index.html", index->data, index->size, SIZE_MAX}}};
    auto failed = serve_asset_on_worker(impossible.assets(), "orvane://localhost/");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message.starts_with("an asset worker failed: ")) << failed.error().message;
}

TEST(EmbeddedTable, an_empty_file_decodes_to_nothing) {
    unsigned char stream[16];
    std::size_t size = sizeof stream;
    // Brotli needs only a few bytes for empty input. `size` goes in as the buffer's capacity and
    // comes out as the stream's length.
    ASSERT_TRUE(
        BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, 0, nullptr, &size, stream));
    auto bytes = brotli_decompress({stream, size}, 0);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->empty());
    // The same empty stream with a recorded length of 1 fails, since the output length must match
    // exactly.
    EXPECT_FALSE(brotli_decompress({stream, size}, 1));
}

// With every candidate undecodable, the answer is 500 with a text/plain message. The query and one
// trailing slash are removed first, so the message names "tools/pictoloom".
TEST(UndecodableStream, all_four_candidates_missing_is_500_with_the_path) {
    HandTable t{{
        {"/index.html", kGarbage, sizeof kGarbage, 64},
        {"/tools/pictoloom", kGarbage, sizeof kGarbage, 64},
    }};
    AssetResponse r =
        serve_asset(t.assets(), "orvane://localhost/tools/pictoloom/?q=1", "orvane://localhost");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.content_type, "text/plain");
    EXPECT_EQ(text_of(r.body), "asset not found: tools/pictoloom");
    ASSERT_NE(r.header("Content-Type"), nullptr);
    EXPECT_EQ(*r.header("Content-Type"), "text/plain");
    EXPECT_EQ(*r.header("Access-Control-Allow-Origin"), "orvane://localhost");

    // The root of an empty table reports index.html as the missing path.
    AssetResponse root = serve_asset(EmbeddedAssets{}, "orvane://localhost/");
    EXPECT_EQ(text_of(root.body), "asset not found: index.html");
}

// --- resolve_asset: the normalised requested path ---------------------------------------------

struct NormaliseCase {
    std::string_view name;
    std::string path;
    std::string normalised;
    // Failure messages print the case name rather than a path that may hold raw bytes.
    friend void PrintTo(const NormaliseCase& c, std::ostream* os) { *os << c.name; }
};

class ResolvePath : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(ResolvePath, normalises_the_requested_path) {
    ResolvedAsset r = resolve_asset(fixture_assets(), GetParam().path);
    EXPECT_EQ(r.path, GetParam().normalised);
    EXPECT_TRUE(r.bytes) << "index.html is stored, so nothing misses";
}

// One leading and one trailing slash are cut before percent-decoding, so "/console%2F" gives
// "console/". Invalid escapes stay literal. Each undecodable byte run becomes kReplacement: an
// overlong pair gives two of them, and an encoded surrogate gives three.
const NormaliseCase kNormaliseCases[] = {
    {"empty", "", "index.html"},
    {"root", "/", "index.html"},
    {"only_one_trailing_slash_removed", "/legal//", "legal/"},
    {"only_one_leading_slash_removed", "//x", "/x"},
    {"double_slash", "//", ""},
    {"no_leading_slash", "settings", "settings"},
    {"percent_dot", "/favicon/main%2Epng", "favicon/main.png"},
    {"lower_case_hex", "/a%2fb", "a/b"},
    {"encoded_slash_after_trailing_cut", "/console%2F", "console/"},
    {"invalid_hex_kept", "/%zz%4", "%zz%4"},
    {"lone_percent_kept", "/100%", "100%"},
    {"percent_nul", "/a%00b", std::string("a\0b", 3)},
    {"invalid_byte", "/%FF", std::string(kReplacement)},
    {"truncated_sequence_is_one_replacement", "/%E6%96x", std::string(kReplacement) + "x"},
    {"overlong_is_two_replacements", "/%C0%AF", std::string(kReplacement) + std::string(kReplacement)},
    {"surrogate_is_replaced", "/%ED%A0%80",
     std::string(kReplacement) + std::string(kReplacement) + std::string(kReplacement)},
    {"raw_invalid_byte", "/a\xFF", "a" + std::string(kReplacement)},
    {"valid_utf8_kept", "/%E8%AF%B4", "说"},
    {"dot_dot_kept", "/../x", "../x"},
    {"case_kept", "/Index.HTML", "Index.HTML"},
};

INSTANTIATE_TEST_SUITE_P(Fixture, ResolvePath, ::testing::ValuesIn(kNormaliseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- asset_key ----------------------------------------------------------------------------------

TEST(AssetKey, roots_and_cleans_the_candidate) {
    // asset_key adds a leading slash, treats backslashes as slashes, and drops empty segments, "."
    // segments and a trailing slash, while keeping "..". So "\\\\a\\./b" becomes "/a/b" and ""
    // becomes "/".
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"assets/main-C-qEnZsY.js", "/assets/main-C-qEnZsY.js"},
        {"a//b/./c/", "/a/b/c"},
        {"a/../b", "/a/../b"},
        {"a\\b\\c", "/a/b/c"},
        {"..\\x", "/../x"},
        {"\\\\a\\./b", "/a/b"},
        {"/index.html", "/index.html"},
        {".hidden/.x", "/.hidden/.x"},
        {"...", "/..."},
        {"", "/"},
        {"./", "/"},
        {"index.html", "/index.html"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(asset_key(in), want) << "input: " << in;
}

// --- guess_mime_type ---------------------------------------------------------------------------

TEST(GuessMimeType, sniffs_first_then_falls_back_to_the_extension) {
    const std::string html = "<!doctype html><html></html>";
    const std::string png = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR";
    const std::string script = "export const x = 1;";
    const std::string xml = "<?xml version=\"1.0\"?><svg/>";
    struct Case {
        std::string_view path;
        std::string bytes;
        std::string_view type;
    };
    // Byte sniffing wins over the extension, except that .svg is typed by its extension alone. The
    // extension is taken from the last component and compared without case, and one that is
    // unknown or absent gives text/html, as "archive.tar.gz" and "dir.v2/file" show.
    const Case cases[] = {
        // sniffed types win over the extension
        {"index.html", html, "text/html"},
        {"tools/pictoloom", html, "text/html"},
        {"tools/assets/main.js", html, "text/html"},
        {"assets/x.js", "  \n\t<HTML lang=en>", "text/html"},
        {"assets/x.js", "<!-- comment", "text/html"},
        {"assets/x.js", "<p>", "text/html"},
        {"favicon/main.png", png, "image/png"},
        {"picture.bin", png, "image/png"},
        {"x.js", "\xFF\xD8\xFF\xE0", "image/jpeg"},
        {"x.js", "GIF89a....", "image/gif"},
        {"x.js", std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "image/webp"},
        {"x.js", "%PDF-1.7", "application/pdf"},
        {"x.js", "PK\x03\x04....", "application/zip"},
        {"x.js", "wOF2....", "font/woff2"},
        {"x.js",
         std::string("\0\0\0\x18"
                     "ftypmp42",
                     12),
         "video/mp4"},
        {"feed.txt", xml, "text/xml"},
        // .svg is typed by its extension only
        {"icons/logo.svg", xml, "image/svg+xml"},
        {"icons/logo.svg", png, "image/svg+xml"},
        // nothing recognised: the extension decides
        {"assets/main.js", script, "text/javascript"},
        {"assets/main.mjs", script, "text/javascript"},
        {"assets/x.js", "<abc>", "text/javascript"},
        {"a.css", "body{}", "text/css"},
        {"a.less", "@x: 1;", "text/css"},
        {"a.sass", "a", "text/css"},
        {"a.styl", "a", "text/css"},
        {"a.csv", "a,b", "text/csv"},
        {"a.ico", "not an icon", "image/vnd.microsoft.icon"},
        {"a.json", "{}", "application/json"},
        {"a.jsonld", "{}", "application/ld+json"},
        {"a.mp4", "....", "video/mp4"},
        {"a.rtf", "text", "application/rtf"},
        {"a.bin", "text", "application/octet-stream"},
        {"a.txt", "hello", "text/plain"},
        {"A.JS", script, "text/javascript"},
        {"archive.tar.gz", "text", "text/html"},
        {"no-extension", "text", "text/html"},
        {"dir.v2/file", "text", "text/html"},
        {"x.unknown", "", "text/html"},
        {"", "", "text/html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(guess_mime_type(c.path, bytes_of(c.bytes)), c.type) << "path: " << c.path;
}

}  // namespace
}  // namespace orvane
