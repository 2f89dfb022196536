#pragma once

#include <functional>
#include <string_view>

namespace orvane::app {

inline constexpr int kFatalExitCode = 101;

// A failure the shell cannot go on from: the fatal clean-up (if set), then one line on standard
// error, then exit code 101. No exit event is delivered. Callable from any thread; when two
// threads fail at once, the first one ends the process.
[[noreturn]] void fatal(std::string_view message);

// What a fatal failure still does before the process ends: stopping the backend the shell
// launched, so that it is not left holding its port. Empty by default; set once the record
// exists, cleared before the record goes.
void set_fatal_cleanup(std::function<void()> cleanup);

// A lost X display ends the program through fatal() instead of the toolkit's own exit(1).
void end_fatally_when_the_display_goes();

}  // namespace orvane::app
