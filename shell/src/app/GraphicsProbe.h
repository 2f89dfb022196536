#pragma once

#include <webkit2/webkit2.h>

#include "lib/Compositing.h"

namespace orvane::app {

// What EGL says of the machine's renderers, asked without making a GL context.
GraphicsFacts probe_graphics();

// Chooses from the machine's facts, once, and where GL renders on the CPU only turns compositing
// off for the web processes to come (their environment; a value the user set is left alone).
// Call on the main thread before any other thread runs and before the web context is made.
Compositing prepare_compositing();

// The prepared choice put into a view's settings (Keep when nothing was prepared).
void apply_compositing(WebKitSettings* settings);

}  // namespace orvane::app
