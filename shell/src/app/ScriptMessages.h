#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "lib/NewWindows.h"

namespace orvane::app {

// Members of a message that the shell's own script world posted; a missing member, or one of
// another type, reads as empty or false.
std::string string_member(JSCValue* object, const char* name);
bool true_member(JSCValue* object, const char* name);

// Whether the view's top frame shows the interface itself. Its address is the view's, which no
// page script can set to another than the document's own.
Requester requester_of(WebKitWebView* view);

}  // namespace orvane::app
