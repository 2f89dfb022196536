#pragma once

#include <functional>
#include <string>

namespace orvane::app {

// Hands an address to the desktop's default handler for its scheme: the user's browser for a
// web address, the file manager for a folder. Never blocks; a failure is one line on stderr,
// and `on_failure`, when given, is called then, on the main loop.
void open_with_desktop(const std::string& uri, std::function<void()> on_failure = {});

}  // namespace orvane::app
