#pragma once

#include <string_view>

namespace orvane::app {

inline constexpr int kFatalExitCode = 101;

// A failure the shell cannot go on from: one line on standard error, exit code 101.
// The process ends at once, so no exit event is delivered and a launched backend keeps running.
[[noreturn]] void fatal(std::string_view message);

}  // namespace orvane::app
