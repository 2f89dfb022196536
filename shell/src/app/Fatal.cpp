#include "app/Fatal.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace orvane::app {

void fatal(std::string_view message) {
    std::string line(message);
    line += '\n';
    std::fflush(stdout);
    // A missing or closed standard error counts as written.
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    // _exit: no atexit handlers or static destructors run while GTK and WebKit are mid-flight.
    ::_exit(kFatalExitCode);
}

}  // namespace orvane::app
