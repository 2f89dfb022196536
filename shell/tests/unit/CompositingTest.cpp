/*
 * Tests choose_compositing, which turns compositing Off or keeps it from GraphicsFacts, and
 * is_software_renderer, which knows CPU renderer names. The case table shows the order: without
 * EGL it is Off; a forcing setting with a true value gives Off; otherwise the device list decides,
 * and Keep needs one device that is not a software renderer. With no device list, the display
 * renderer's name decides, and when nothing can be told compositing is kept.
 */
#include <gtest/gtest.h>

#include "lib/Compositing.h"

namespace orvane {
namespace {

GraphicsDevice software_device() {
    // A device known only by its software extension, with no renderer text.
    return {.software_extension = true, .renderer = ""};
}
GraphicsDevice named(std::string renderer) {
    return {.software_extension = false, .renderer = std::move(renderer)};
}

// always_software is the forcing setting's text; nullopt means unset, which the cases tell apart
// from set but empty.
GraphicsFacts facts(bool egl, std::vector<GraphicsDevice> devices, std::string display_renderer = "",
                    std::optional<std::string> always_software = std::nullopt) {
    return {.egl = egl,
            .devices = std::move(devices),
            .display_renderer = std::move(display_renderer),
            .always_software = std::move(always_software)};
}

struct Case {
    const char* what;
    GraphicsFacts facts;
    Compositing expected;
};

TEST(Compositing, is_off_where_gl_renders_on_the_cpu_only_and_kept_where_a_gpu_renders) {
    const GraphicsDevice gpu = named("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)");
    const GraphicsDevice unnamed_gpu = named("");
    // A single GPU beside a software device is enough to keep compositing, and a device with an
    // empty name counts as a GPU. "0", "FALSE" in any case and "" all leave forcing off.
    const Case cases[] = {
        {"only Mesa's software device", facts(true, {software_device()}), Compositing::Off},
        {"a device named llvmpipe", facts(true, {named("llvmpipe (LLVM 15.0.6, 256 bits)")}),
         Compositing::Off},
        {"softpipe and the software device", facts(true, {named("softpipe"), software_device()}),
         Compositing::Off},
        {"a GPU beside the software device", facts(true, {gpu, software_device()}), Compositing::Keep},
        {"a GPU that gives no name", facts(true, {unnamed_gpu}), Compositing::Keep},
        {"no EGL at all", facts(false, {}), Compositing::Off},
        {"no EGL, even with a device remembered", facts(false, {gpu}), Compositing::Off},
        {"no device list, display on Mesa's software driver", facts(true, {}, "swrast"), Compositing::Off},
        {"no device list, display on llvmpipe", facts(true, {}, "llvmpipe (LLVM 15)"), Compositing::Off},
        {"no device list, display on a GPU driver", facts(true, {}, "iris"), Compositing::Keep},
        {"nothing can be told", facts(true, {}), Compositing::Keep},
        {"software GL forced over a GPU", facts(true, {gpu}, "", "1"), Compositing::Off},
        {"forced with a word", facts(true, {gpu}, "", "true"), Compositing::Off},
        {"forcing switched off by 0", facts(true, {gpu}, "", "0"), Compositing::Keep},
        {"forcing switched off by false", facts(true, {gpu}, "", "FALSE"), Compositing::Keep},
        {"forcing set but empty", facts(true, {gpu}, "", ""), Compositing::Keep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_compositing(c.facts), c.expected) << c.what;
}

TEST(Compositing, knows_mesas_cpu_renderers_by_name_in_any_case) {
    // Matching ignores case, so "SWRAST" counts, and long names with extra details such as the
    // LLVM version still match.
    for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "SWRAST", "Software Rasterizer"})
        EXPECT_TRUE(is_software_renderer(name)) << name;
    // An empty name and virtualised or hardware renderer names must not count as software.
    for (const char* name :
         {"", "Mesa Intel(R) Xe Graphics (TGL GT2)", "NVIDIA GeForce RTX 3060/PCIe/SSE2", "virgl (pipe)"})
        EXPECT_FALSE(is_software_renderer(name)) << name;
}

}  // namespace
}  // namespace orvane
