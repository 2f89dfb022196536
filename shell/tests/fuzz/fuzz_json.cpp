// libFuzzer target: any bytes as the JSON text of a bridge message. What parses must dump to text
// that parses again to the same dump (the first dump settles repeated names and number forms),
// the dump must be safe inside a script, and the bridge must answer the message without failing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzShell.h"
#include "lib/access/Encoding.h"
#include "lib/access/Json.h"

using namespace orvane::access;

namespace {

void check_round_trip(const Json& value) {
    const std::string text = value.dump();
    if (!is_valid_utf8(text) || text.find("</") != std::string::npos ||
        text.find("\xE2\x80\xA8") != std::string::npos || text.find("\xE2\x80\xA9") != std::string::npos)
        std::abort();
    auto again = parse_json(text);
    if (!again || again.value().dump() != text)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto parsed = parse_json(input))
        check_round_trip(parsed.value());
    (void)parse_json(input, JsonLimits{.max_depth = 2});
    (void)json_quote(input);

    testing::TestShell& shell = fuzz::shell();
    const BridgeAnswer answer = shell.bridge.handle_message(input, testing::kLocalMain);
    if (!answer.dropped() && (answer.status < 200 || answer.status > 599))
        std::abort();
    if (!answer.dropped())
        check_round_trip(parse_json(answer.script_reply()).value());
    return 0;
}
