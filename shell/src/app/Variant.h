#pragma once

#include <string>

#include "lib/Supervisor.h"

namespace orvane::app {

// What differs between the program and its test and bench builds; fixed at compile time
// (Variant.cpp is compiled once per executable).
struct BuildVariant {
    BackendSettings backend;
    bool report_load_finished = false;
    bool test_hooks = false;
    // Where WebKitGTK's helper processes must be; without them no webview can be made.
    std::string webkit_runtime_dir;
};

BuildVariant build_variant();

}  // namespace orvane::app
