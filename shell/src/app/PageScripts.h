#pragma once

#include <string_view>
#include <vector>

namespace orvane::app {

// The scripts put into every document, in the order they are injected; the invoke-key
// placeholder is still in them.
std::vector<std::string_view> page_scripts();

}  // namespace orvane::app
