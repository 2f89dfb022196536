#pragma once

#include <string_view>
#include <vector>

namespace orvane::app {

// The scripts put into every document, in the order they are injected; the placeholders
// (invoke key, argument limit) are still in them.
std::vector<std::string_view> page_scripts();

// Top frame only: the page world's route of window.close() and the shell world's listener.
std::string_view close_route_script();
std::string_view close_listener_script();
// Top frame only: the page world's route of window.open for web addresses and the shell
// world's listener for it and for links aimed at a new window.
std::string_view outside_route_script();
std::string_view outside_listener_script();
// Top frame only, the shell's world: the listener for the interface's pages for the user's
// browser; the placeholder of the largest text is still in it.
std::string_view handover_listener_script();

}  // namespace orvane::app
