#pragma once

#include <string>

namespace orvane::app {

// Hands an address to the desktop's default handler for its scheme: the user's browser for a
// web address, the file manager for a folder. Never blocks; a failure is one line on stderr.
void open_with_desktop(const std::string& uri);

}  // namespace orvane::app
