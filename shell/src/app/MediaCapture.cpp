#include "app/MediaCapture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gst/gst.h>

#include <cstdio>
#include <string>

#include "lib/MediaPermission.h"

namespace orvane::app {

namespace {

MediaRequest kind_of(WebKitUserMediaPermissionRequest* request) {
    if (webkit_user_media_permission_is_for_display_device(request))
        return MediaRequest::Display;
    const bool audio = webkit_user_media_permission_is_for_audio_device(request);
    const bool video = webkit_user_media_permission_is_for_video_device(request);
    return audio && video ? MediaRequest::CameraAndMicrophone
           : video        ? MediaRequest::Camera
                          : MediaRequest::Microphone;
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
    // Listing cameras and microphones is refused with them.
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        webkit_permission_request_deny(request);
        return TRUE;
    }
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request))
        return FALSE;
    // The top frame's document decides. Child frames never get this far for the screen: WebKit's
    // permissions policy keeps display capture to frames of the top document's own origin, and the
    // interface's frames (generated pages) are sandboxed into opaque origins.
    const char* uri = webkit_web_view_get_uri(view);
    const MediaAnswer answer =
        answer_media_request(kind_of(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)), uri ? uri : "");
    if (answer == MediaAnswer::Allow)
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
    return TRUE;
}

std::string executable_dir() {
    g_autofree char* exe = g_file_read_link("/proc/self/exe", nullptr);
    if (!exe)
        return {};
    g_autofree char* dir = g_path_get_dirname(exe);
    return dir;
}

// 0: the system has the element; 1: it lacks it; anything else: GStreamer cannot tell.
int system_video_flip_status() {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The system's registry only: never our own folder, whatever the environment says.
        g_unsetenv("GST_PLUGIN_PATH");
        g_unsetenv("GST_PLUGIN_PATH_1_0");
        if (!gst_init_check(nullptr, nullptr, nullptr))
            _exit(2);
        GstElementFactory* factory = gst_element_factory_find("autovideoflip");
        _exit(factory ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void configure_media_capture(WebKitWebView* view, MockCapture mock) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_mock_capture_devices(settings, mock == MockCapture::On);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
}

void provide_video_flip_element() {
    if (system_video_flip_status() != 1)
        return;
    const std::string exe_dir = executable_dir();
    if (exe_dir.empty())
        return;
    // Beside the executable in the build tree; under the library folder once installed.
    for (const char* relative : {"gstreamer-1.0", ORVANE_INSTALLED_PLUGIN_DIR}) {
        g_autofree char* dir = g_build_filename(exe_dir.c_str(), relative, nullptr);
        if (!g_file_test(dir, G_FILE_TEST_IS_DIR))
            continue;
        const char* existing = g_getenv("GST_PLUGIN_PATH");
        const std::string path =
            existing && *existing ? std::string(dir) + G_SEARCHPATH_SEPARATOR_S + existing : std::string(dir);
        g_setenv("GST_PLUGIN_PATH", path.c_str(), TRUE);
        return;
    }
}

}  // namespace orvane::app
