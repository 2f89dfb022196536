#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane {

// One rendering device as EGL lists it.
struct GraphicsDevice {
    // The device says of itself that it renders on the CPU (EGL_MESA_device_software).
    bool software_extension = false;
    // Its renderer's name where EGL tells it ("llvmpipe", "AMD Radeon …"), else empty.
    std::string renderer;
};

// What the machine's GL can do, gathered before the web context is made.
struct GraphicsFacts {
    // EGL could be loaded and asked at all.
    bool egl = false;
    // The devices EGL lists; empty also where it cannot list them.
    std::vector<GraphicsDevice> devices;
    // The renderer of the default display where no device could be listed, else empty.
    std::string display_renderer;
    // LIBGL_ALWAYS_SOFTWARE as set in the environment, if set.
    std::optional<std::string> always_software;
};

enum class Compositing {
    Keep,  // a GPU renders: WebKit's default, accelerated compositing
    Off,   // GL renders on the CPU only, or not at all: compositing costs memory and gains nothing
};

// A renderer's name that is one of Mesa's CPU renderers.
bool is_software_renderer(const std::string& renderer);

// Off where every renderer is a CPU one, where there is no EGL, or where the user forced
// software GL; Keep where any device renders on a GPU, and where nothing can be told.
Compositing choose_compositing(const GraphicsFacts& facts);

}  // namespace orvane
