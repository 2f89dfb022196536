#include "app/Fatal.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace orvane::app {

namespace {

std::mutex g_cleanup_mutex;
std::function<void()> g_cleanup;
std::atomic<bool> g_ending{false};

#ifdef GDK_WINDOWING_X11
// Xlib calls this when the connection breaks and exits the process if it returns: it never does.
int on_x_io_error(Display* display) {
    const char* name = display ? DisplayString(display) : nullptr;
    fatal(std::string("lost the connection to the display ") + (name ? name : "(unknown)"));
}
#endif

}  // namespace

void set_fatal_cleanup(std::function<void()> cleanup) {
    std::lock_guard lock(g_cleanup_mutex);
    g_cleanup = std::move(cleanup);
}

void fatal(std::string_view message) {
    if (g_ending.exchange(true)) {
        // Another thread is already ending the process; its exit code and line stand.
        for (;;)
            pause();
    }
    std::function<void()> cleanup;
    {
        std::lock_guard lock(g_cleanup_mutex);
        cleanup = std::move(g_cleanup);
    }
    if (cleanup) {
        try {
            cleanup();
        } catch (...) {  // the line and the exit code matter more
        }
    }
    std::string line(message);
    line += '\n';
    std::fflush(stdout);
    // A missing or closed standard error counts as written.
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    // _exit: no atexit handlers or static destructors run while GTK and WebKit are mid-flight.
    ::_exit(kFatalExitCode);
}

void end_fatally_when_the_display_goes() {
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default()))
        XSetIOErrorHandler(on_x_io_error);
#endif
}

}  // namespace orvane::app
