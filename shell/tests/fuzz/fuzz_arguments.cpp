// libFuzzer target: the decoding of a call's arguments. Any bytes as percent-encoded and as base64
// text: what decodes must come back unchanged through the encoder; and the same bytes as the
// arguments header of a bridge request, and as the base64 "bytes" of an image call.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzShell.h"
#include "lib/access/Encoding.h"
#include "lib/access/Resources.h"

using namespace orvane::access;

namespace {

bool unreserved_or_escape(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~')
            continue;
        if (c != '%' || i + 2 >= text.size() || hex_value(text[i + 1]) < 0 || hex_value(text[i + 2]) < 0)
            return false;
        i += 2;
    }
    return true;
}

Invocation call_with_payload(std::string_view payload, const char* content_type) {
    return Invocation{"POST",
                      "/" + percent_encode("plugin:image|new"),
                      {{"Content-Type", content_type},
                       {"Orvane-Invoke-Key", "0123456789abcdefghij"},
                       {"Orvane-Callback", "1"},
                       {"Orvane-Error", "2"},
                       {"Origin", "orvane://localhost"},
                       {"Orvane-Payload", std::string(payload)}},
                      "",
                      testing::kLocalMain};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (auto decoded = percent_decode(input)) {
        const std::string encoded = percent_encode(*decoded);
        if (!unreserved_or_escape(encoded) || percent_decode(encoded) != decoded)
            std::abort();
    }
    if (auto bytes = base64_decode(input)) {
        const std::string text = base64_encode(*bytes);
        if (text.size() % 4 != 0 || base64_decode(text) != bytes)
            std::abort();
    }

    testing::TestShell& shell = fuzz::shell();
    for (const char* type : {"application/json", "application/octet-stream"}) {
        const BridgeAnswer answer = shell.bridge.handle(call_with_payload(input, type));
        if (answer.dropped() || answer.status < 200 || answer.status > 599)
            std::abort();
    }
    // The base64 reader behind every "bytes" argument.
    const Json args = Json::object().set("bytes", std::string(input));
    const std::optional<std::string> no_raw;
    const Call call{"from_bytes", args, no_raw, testing::kLocalMain};
    auto bytes = bytes_arg(call, "bytes");
    if (bytes.has_value() != base64_decode(input).has_value())
        std::abort();
    return 0;
}
