#pragma once

#include <functional>
#include <string>

namespace orvane::app {

// Hands an address to the desktop's default handler for its scheme: the user's browser for a
// web address, the file manager for a folder. Never blocks; a failure is one line on stderr,
// and `on_failure`, when given, is called then, on the main loop.
void open_with_desktop(const std::string& uri, std::function<void()> on_failure = {});

// Hands an address, a file's among them, to the user's web browser: the desktop's handler of
// https addresses, not whatever it opens the file's type with. Fails the same way, also when
// no browser is set.
void open_in_web_browser(const std::string& uri, std::function<void()> on_failure = {});

}  // namespace orvane::app
