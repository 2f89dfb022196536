#pragma once

namespace orvane::app {

// Puts the application together and runs its loop; never returns. The process ends with 0
// once the main window has closed, or with 101 after a fatal failure.
// argv is looked at only for the WebDriver's launch flag.
[[noreturn]] void run(int argc, char** argv);

}  // namespace orvane::app
