/*
 * Decides whether WebKit's accelerated compositing stays on from GL facts gathered beforehand,
 * turning it off only where software GL is forced, EGL is missing or every known renderer is a CPU
 * one.
 */
#include "lib/Compositing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace orvane {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Mesa's own reading of the variable: anything but empty, "0" and "false" forces software.
bool forces_software(const std::optional<std::string>& value) {
    if (!value)
        return false;
    const std::string v = lower(*value);
    return !v.empty() && v != "0" && v != "false";
}

bool device_is_software(const GraphicsDevice& device) {
    return device.software_extension || is_software_renderer(device.renderer);
}

}  // namespace

bool is_software_renderer(const std::string& renderer) {
    constexpr std::array<std::string_view, 4> kNames = {"llvmpipe", "softpipe", "swrast",
                                                        "software rasterizer"};
    const std::string name = lower(renderer);
    return std::any_of(kNames.begin(), kNames.end(),
                       [&](std::string_view known) { return name.find(known) != std::string::npos; });
}

Compositing choose_compositing(const GraphicsFacts& facts) {
    if (forces_software(facts.always_software) || !facts.egl)
        return Compositing::Off;
    // With a device list, one GPU device keeps compositing: llvmpipe plus a Radeon device gives
    // Keep.
    if (!facts.devices.empty())
        return std::all_of(facts.devices.begin(), facts.devices.end(), device_is_software)
                   ? Compositing::Off
                   : Compositing::Keep;
    // Without a list the display's renderer decides; an empty name matches nothing, so Keep.
    return is_software_renderer(facts.display_renderer) ? Compositing::Off : Compositing::Keep;
}

}  // namespace orvane
