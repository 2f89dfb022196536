#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <string>

#include "lib/Result.h"

namespace orvane::app {

// The key that wraps the interface's storage key, as base64 of 32 random bytes. It lives in the
// desktop's Secret Service (schema named for the app id), so a copy of the profile folder alone
// cannot open the stored secrets. Made and stored on first use. Fails when no Secret Service
// answers within `timeout`, or when what it holds is not such a key (it is then left alone).
Result<std::string> get_or_create_wrapping_key(std::chrono::milliseconds timeout);

// The document-start script of the top frame that offers `key_base64` once to the local origin.
std::string wrapping_key_script(const std::string& key_base64);

// Gets the key once per process and adds its script to `manager`, for the top frame of
// orvane://localhost only. Without a Secret Service: one line on stderr and no script.
void add_wrapping_key_script(WebKitUserContentManager* manager);

}  // namespace orvane::app
