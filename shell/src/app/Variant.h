#pragma once

#include "lib/Supervisor.h"

namespace orvane::app {

// What differs between the program and its test and bench builds; fixed at compile time
// (Variant.cpp is compiled once per executable).
struct BuildVariant {
    BackendSettings backend;
    bool report_load_finished = false;
};

BuildVariant build_variant();

}  // namespace orvane::app
