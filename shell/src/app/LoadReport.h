#pragma once

#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>

namespace orvane::app {

// The line the benchmark reads when a page has loaded: the monotonic time, to the nanosecond.
// Shared by the shell's bench build and the bare comparison window, so both report alike.
inline void report_load_finished(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("orvane-load-finished %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    std::fflush(stdout);
}

}  // namespace orvane::app
