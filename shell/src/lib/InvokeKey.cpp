/*
 * Turns random bytes into the invoke key as Z85 text, five characters of its 85-character alphabet
 * for every four input bytes.
 */
#include "lib/InvokeKey.h"

#include <array>
#include <cstdint>

namespace orvane {

namespace {
constexpr std::string_view kZ85 =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}

std::string z85_encode(std::span<const unsigned char> bytes) {
    if (bytes.size() % 4 != 0)
        return {};
    std::string out;
    out.reserve(bytes.size() / 4 * 5);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        // Four bytes read big-endian form one value, written as five base-85 digits, most
        // significant first: 00 00 00 01 gives "00001".
        std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                              (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
        char block[5];
        for (int k = 4; k >= 0; --k) {
            block[k] = kZ85[value % 85];
            value /= 85;
        }
        out.append(block, 5);
    }
    return out;
}

Result<std::string> make_invoke_key(const RandomSource& random) {
    std::array<unsigned char, 16> bytes{};
    if (auto r = random(bytes); !r)
        return Error{r.error().code, "unable to read the system random source: " + r.error().message};
    return z85_encode(bytes);
}

}  // namespace orvane
