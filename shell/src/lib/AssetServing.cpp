/*
 * Answers requests for embedded assets. serve_asset drops the query and fragment and accepts a
 * path only under kLocalOrigin. resolve_asset percent-decodes the path, repairs its UTF-8 and
 * tries fallbacks down to index.html. guess_mime_type sniffs the bytes before looking at the
 * extension, and make_response adds the CORS and Content-Type headers. serve_asset_on_worker turns
 * any exception into an Error result, and bad_request builds a bare 400.
 */
#include "lib/AssetServing.h"
#include "lib/access/Encoding.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <string>

namespace orvane {

namespace {

// %XX becomes its byte; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view in) {
    // The check `i + 2 < in.size()` needs two characters after '%'. "%41" becomes "A", while "%4"
    // at the end or "%zz" is copied unchanged. Decoded bytes may form invalid UTF-8, which
    // utf8_lossy repairs afterwards.
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size()) {
            int hi = access::hex_value(in[i + 1]);
            int lo = access::hex_value(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(in[i]);
    }
    return out;
}

// Valid UTF-8 is kept; each maximal invalid subpart becomes one U+FFFD.
std::string utf8_lossy(std::string_view in) {
    // Lead bytes outside C2–F4, including stray continuation bytes, each become one U+FFFD.
    // Narrowed second-byte ranges reject overlong forms after E0 and F0. On a bad byte, `j` stops
    // at that byte and it is read again as a new start. Example: E2 82 41 gives U+FFFD then "A".
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(in.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    std::size_t i = 0;
    while (i < in.size()) {
        unsigned char b = byte(i);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        std::size_t need = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;  // nothing above U+10FFFF
        } else {
            out.append(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool complete = true;
        for (std::size_t k = 0; k < need; ++k, ++j) {
            unsigned char min = k == 0 ? lo : 0x80;
            unsigned char max = k == 0 ? hi : 0xBF;
            if (j >= in.size() || byte(j) < min || byte(j) > max) {
                complete = false;
                break;
            }
        }
        if (complete)
            out.append(in.substr(i, need + 1));
        else
            out.append(kReplacement);
        i = j;
    }
    return out;
}

// `pattern` must be upper case, since only ASCII lower-case bytes are folded; a match that would
// run past the end fails.
bool starts_with_ci(std::span<const unsigned char> bytes, std::size_t at, std::string_view pattern) {
    if (bytes.size() < at + pattern.size())
        return false;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        unsigned char c = bytes[at + k];
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A');
        if (c != static_cast<unsigned char>(pattern[k]))
            return false;
    }
    return true;
}

bool has_at(std::span<const unsigned char> bytes, std::size_t at, std::string_view sig) {
    return bytes.size() >= at + sig.size() && std::memcmp(bytes.data() + at, sig.data(), sig.size()) == 0;
}

// Markup: after leading white space, one of the tags that start an HTML document.
bool looks_like_html(std::span<const unsigned char> bytes) {
    std::size_t i = 0;
    if (has_at(bytes, 0, "\xEF\xBB\xBF"))
        i = 3;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\f'))
        ++i;
    if (starts_with_ci(bytes, i, "<!--"))
        return true;
    static constexpr std::array<std::string_view, 17> kTags = {
        "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
        "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<META"};
    for (std::string_view tag : kTags) {
        if (starts_with_ci(bytes, i, tag)) {
            std::size_t after = i + tag.size();
            if (after < bytes.size() && (bytes[after] == ' ' || bytes[after] == '>'))
                return true;
        }
    }
    return false;
}

// The first match wins, so the "ftypavif" and "ftypqt  " checks come before the plain "ftyp" one.
// BMP also needs at least 14 bytes and zeros at offsets 6 to 9. HTML is tried only after every
// binary signature, and "<?xml" only when the markup test fails.
std::optional<std::string_view> sniff(std::span<const unsigned char> b) {
    using namespace std::string_view_literals;
    if (has_at(b, 0, "\x89PNG\r\n\x1A\n"sv))
        return "image/png";
    if (has_at(b, 0, "\xFF\xD8\xFF"sv))
        return "image/jpeg";
    if (has_at(b, 0, "GIF87a"sv) || has_at(b, 0, "GIF89a"sv))
        return "image/gif";
    if (has_at(b, 0, "RIFF"sv) && has_at(b, 8, "WEBP"sv))
        return "image/webp";
    if (has_at(b, 0, "RIFF"sv) && has_at(b, 8, "WAVE"sv))
        return "audio/wav";
    if (has_at(b, 0, "RIFF"sv) && has_at(b, 8, "AVI "sv))
        return "video/x-msvideo";
    if (has_at(b, 0, "BM"sv) && b.size() >= 14 && b[6] == 0 && b[7] == 0 && b[8] == 0 && b[9] == 0)
        return "image/bmp";
    if (has_at(b, 0, "\x00\x00\x01\x00"sv) && b.size() >= 6)
        return "image/vnd.microsoft.icon";
    if (has_at(b, 4, "ftypavif"sv))
        return "image/avif";
    if (has_at(b, 4, "ftypqt  "sv))
        return "video/quicktime";
    if (has_at(b, 4, "ftyp"sv))
        return "video/mp4";
    if (has_at(b, 0, "\x1A\x45\xDF\xA3"sv))
        return "video/webm";
    if (has_at(b, 0, "OggS"sv))
        return "audio/ogg";
    if (has_at(b, 0, "fLaC"sv))
        return "audio/flac";
    if (has_at(b, 0, "ID3"sv))
        return "audio/mpeg";
    if (has_at(b, 0, "%PDF-"sv))
        return "application/pdf";
    if (has_at(b, 0, "PK\x03\x04"sv))
        return "application/zip";
    if (has_at(b, 0, "\x1F\x8B"sv))
        return "application/gzip";
    if (has_at(b, 0, "7z\xBC\xAF\x27\x1C"sv))
        return "application/x-7z-compressed";
    if (has_at(b, 0, "\x00\x61\x73\x6D"sv))
        return "application/wasm";
    if (has_at(b, 0, "wOFF"sv))
        return "font/woff";
    if (has_at(b, 0, "wOF2"sv))
        return "font/woff2";
    if (has_at(b, 0, "OTTO"sv))
        return "font/otf";
    if (has_at(b, 0, "\x00\x01\x00\x00\x00"sv))
        return "font/ttf";
    if (has_at(b, 0, "{\\rtf"sv))
        return "application/rtf";
    if (looks_like_html(b))
        return "text/html";
    if (has_at(b, 0, "<?xml"sv))
        return "text/xml";
    return std::nullopt;
}

// Without a dot, the whole path is taken as the extension. Only ASCII is lowered. Any unknown
// extension gives "text/html". Example: "LICENSE" gives "license", which is not in the table, so
// the type is "text/html". "a.b/c" gives "b/c".
std::string_view type_from_extension(std::string_view path) {
    std::size_t dot = path.rfind('.');
    std::string ext(dot == std::string_view::npos ? path : path.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    struct Row {
        std::string_view ext, type;
    };
    static constexpr std::array<Row, 16> kTable = {{
        {"bin", "application/octet-stream"},
        {"css", "text/css"},
        {"less", "text/css"},
        {"sass", "text/css"},
        {"styl", "text/css"},
        {"csv", "text/csv"},
        {"html", "text/html"},
        {"ico", "image/vnd.microsoft.icon"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"json", "application/json"},
        {"jsonld", "application/ld+json"},
        {"mp4", "video/mp4"},
        {"rtf", "application/rtf"},
        {"svg", "image/svg+xml"},
        {"txt", "text/plain"},
    }};
    for (const Row& row : kTable)
        if (row.ext == ext)
            return row.type;
    return "text/html";
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// content_type is copied into the field before it is moved into the header, so both hold it.
// `origin` is echoed as the allowed origin.
AssetResponse make_response(int status, std::string reason, std::string content_type, std::string_view origin,
                            std::vector<unsigned char> body) {
    AssetResponse r;
    r.status = status;
    r.reason = std::move(reason);
    r.content_type = content_type;
    r.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
    r.headers.emplace_back("Content-Type", std::move(content_type));
    r.body = std::move(body);
    return r;
}

}  // namespace

// Names are compared without ASCII case and the first match wins. The pointer stays valid only
// while `headers` is unchanged.
const std::string* AssetResponse::header(std::string_view name) const {
    const auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    const std::string wanted = lower(name);
    for (const auto& [key, value] : headers)
        if (lower(key) == wanted)
            return &value;
    return nullptr;
}

// Both '/' and '\' split segments, and empty and "." segments are dropped while ".." is kept.
// Example: "a//./b\c" becomes "/a/b/c", and an empty input becomes "/". `start <= size` lets the
// last segment run, and `end + 1` past the size ends the loop.
std::string asset_key(std::string_view relative) {
    std::string key;
    key.reserve(relative.size() + 1);
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = relative.size();
        std::string_view segment = relative.substr(start, end - start);
        if (!segment.empty() && segment != ".") {
            key.push_back('/');
            key.append(segment);
        }
        start = end + 1;
    }
    if (key.empty())
        key = "/";
    return key;
}

// One trailing '/' and one leading '/' are removed, and asset_key drops any extra ones. Example:
// "docs" tries "docs", "docs.html" and "docs/index.html", then "index.html". Any unknown path
// therefore gets index.html, and nothing is found only when index.html is missing. The returned
// path is the normalised request, not the candidate that matched.
ResolvedAsset resolve_asset(const EmbeddedAssets& assets, std::string_view path) {
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    std::string normalised = utf8_lossy(percent_decode(path));
    if (normalised.empty())
        normalised = "index.html";
    else if (normalised.front() == '/')
        normalised.erase(0, 1);

    const std::array<std::string, 4> candidates = {normalised, normalised + ".html",
                                                   normalised + "/index.html", "index.html"};
    for (const std::string& candidate : candidates) {
        if (auto bytes = assets.get(asset_key(candidate)))
            return ResolvedAsset{std::move(normalised), std::move(bytes)};
    }
    return ResolvedAsset{std::move(normalised), std::nullopt};
}

// SVG skips sniffing because its bytes can pass as XML or markup. Otherwise a recognised signature
// beats the extension. The path is the request's, so "docs" served from index.html has no
// extension and falls back to "text/html".
std::string guess_mime_type(std::string_view path, std::span<const unsigned char> bytes) {
    if (!ends_with(path, ".svg")) {
        if (auto sniffed = sniff(bytes); sniffed && *sniffed != "text/plain")
            return std::string(*sniffed);
    }
    return std::string(type_from_extension(path));
}

// page_origin is only echoed in the CORS header and plays no part in choosing the asset.
AssetResponse serve_asset(const EmbeddedAssets& assets, std::string_view uri, std::string_view page_origin) {
    std::size_t cut = uri.find_first_of("?#");
    if (cut != std::string_view::npos)
        uri = uri.substr(0, cut);

    // Only our own origin names a path; "orvane://localhost.evil/..." is another origin.
    std::string_view path;
    if (uri.starts_with(kLocalOrigin)) {
        std::string_view rest = uri.substr(kLocalOrigin.size());
        if (rest.empty() || rest.front() == '/')
            path = rest;
    }

    ResolvedAsset resolved = resolve_asset(assets, path);
    if (resolved.bytes) {
        std::string type = guess_mime_type(resolved.path, *resolved.bytes);
        return make_response(200, "OK", std::move(type), page_origin, std::move(*resolved.bytes));
    }
    // A missing asset, which here means index.html itself is absent, gives a 500 whose plain-text
    // body names the normalised path.
    std::string text = "asset not found: " + resolved.path;
    return make_response(500, "Internal Server Error", "text/plain", page_origin,
                         std::vector<unsigned char>(text.begin(), text.end()));
}

// Building the message can throw in turn, so that throw is caught and the literal fallback below
// is returned.
Result<AssetResponse> serve_asset_on_worker(const EmbeddedAssets& assets, std::string_view uri) noexcept {
    try {
        return serve_asset(assets, uri);
    } catch (const std::exception& e) {
        try {
            return Error::from_message(std::string("an asset worker failed: ") + e.what());
        } catch (...) {
        }
    } catch (...) {
    }
    return Error::from_message("asset worker");  // short enough to need no allocation
}

// Unlike make_response, it adds no Access-Control-Allow-Origin header and leaves the body empty.
AssetResponse bad_request() {
    AssetResponse r;
    r.status = 400;
    r.reason = "Bad Request";
    r.content_type = "text/plain";
    r.headers.emplace_back("Content-Type", "text/plain");
    return r;
}

}  // namespace orvane
