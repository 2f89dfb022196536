/*
 * Gathers EGL facts without making a GL context and turns them into one process-wide compositing
 * choice. probe_graphics lists EGL devices through the device extensions. Only when none are
 * listed does it open the default display to read its driver name. prepare_compositing stores
 * choose_compositing's result in g_choice, which apply_compositing reads later for each view's
 * settings.
 */
#include "app/GraphicsProbe.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace orvane::app {

namespace {

// Matches whole space-separated names only. In "EGL_EXT_device_base_x EGL_EXT_device_base" the
// first hit fails because '_' follows it, and the search resumes one character later to find the
// second.
bool has_extension(const char* list, const char* name) {
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name))
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

template <typename Fn>
Fn egl_function(const char* name) {
    return reinterpret_cast<Fn>(eglGetProcAddress(name));
}

std::vector<GraphicsDevice> list_devices() {
    // Client extensions are queried on EGL_NO_DISPLAY, so no display is opened for this.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!has_extension(client, "EGL_EXT_device_enumeration") && !has_extension(client, "EGL_EXT_device_base"))
        return {};
    auto query_devices = egl_function<PFNEGLQUERYDEVICESEXTPROC>("eglQueryDevicesEXT");
    auto query_string = egl_function<PFNEGLQUERYDEVICESTRINGEXTPROC>("eglQueryDeviceStringEXT");
    if (!query_devices || !query_string)
        return {};
    EGLint count = 0;
    // The first call only counts the devices. The second call fills the array and may report
    // fewer, hence the resize.
    if (!query_devices(0, nullptr, &count) || count <= 0)
        return {};
    std::vector<EGLDeviceEXT> handles(static_cast<size_t>(count));
    if (!query_devices(count, handles.data(), &count))
        return {};
    handles.resize(static_cast<size_t>(count));
    std::vector<GraphicsDevice> devices;
    for (EGLDeviceEXT handle : handles) {
        GraphicsDevice device;
        const char* extensions = query_string(handle, EGL_EXTENSIONS);
        device.software_extension = has_extension(extensions, "EGL_MESA_device_software");
        // The renderer name is read only where the device offers the name query; otherwise it
        // stays empty.
        if (has_extension(extensions, "EGL_EXT_device_query_name"))
            if (const char* renderer = query_string(handle, EGL_RENDERER_EXT))
                device.renderer = renderer;
        devices.push_back(std::move(device));
    }
    return devices;
}

// Where devices cannot be listed: the default display's driver ("swrast", "iris" …), if any.
bool default_display_driver(std::string& driver) {
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return false;
    using DriverName = const char* (*)(EGLDisplay);
    if (has_extension(eglQueryString(display, EGL_EXTENSIONS), "EGL_MESA_query_driver"))
        if (auto name = egl_function<DriverName>("eglGetDisplayDriverName"))
            if (const char* text = name(display))
                driver = text;
    // The display is terminated after the query.
    eglTerminate(display);
    return true;
}

// Stays Keep until prepare_compositing runs, so apply_compositing then changes nothing.
Compositing g_choice = Compositing::Keep;

}  // namespace

GraphicsFacts probe_graphics() {
    GraphicsFacts facts;
    if (const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE"))
        facts.always_software = forced;
    facts.devices = list_devices();
    // EGL counts as present when devices were listed or the default display initialized, even
    // without a driver name.
    facts.egl = !facts.devices.empty() || default_display_driver(facts.display_renderer);
    return facts;
}

Compositing prepare_compositing() {
    g_choice = choose_compositing(probe_graphics());
    // The policy reaches the page's drawing; the web processes read this one at their start and
    // otherwise still set up their GL compositor and its buffers.
    if (g_choice == Compositing::Off)
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    return g_choice;
}

void apply_compositing(WebKitSettings* settings) {
    if (g_choice == Compositing::Off)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace orvane::app
