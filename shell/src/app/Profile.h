#pragma once

#include <string>
#include <string_view>

#include "lib/Result.h"

namespace orvane::app {

// Where the webview keeps its profile (local storage, IndexedDB, cookies) and its cache.
struct ProfileDirs {
    std::string data_dir;   // $XDG_DATA_HOME/<identifier>, default ~/.local/share/<identifier>
    std::string cache_dir;  // $XDG_CACHE_HOME/<identifier>, default ~/.cache/<identifier>
};

ProfileDirs profile_dirs(std::string_view identifier);

// Creates both folders (and their parents) if missing, private to the user.
Result<void> create_profile_dirs(const ProfileDirs& dirs);

}  // namespace orvane::app
