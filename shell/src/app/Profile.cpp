/*
 * Derives the webview's data and cache folders from the user's XDG data and cache folders plus an
 * identifier, and creates both, private to the owner.
 */
#include "app/Profile.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>

namespace orvane::app {

namespace {
std::string join(const char* base, std::string_view name) {
    g_autofree char* path = g_build_filename(base, std::string(name).c_str(), nullptr);
    return path;
}

Result<void> make_dir(const std::string& path) {
    // Mode 0700 gives the owner alone access; a folder that already exists counts as success.
    if (g_mkdir_with_parents(path.c_str(), 0700) != 0)
        return Error::from_errno(errno, "cannot create the profile folder " + path);
    return ok();
}
}  // namespace

ProfileDirs profile_dirs(std::string_view identifier) {
    return ProfileDirs{join(g_get_user_data_dir(), identifier), join(g_get_user_cache_dir(), identifier)};
}

Result<void> create_profile_dirs(const ProfileDirs& dirs) {
    // The data folder comes first; if it fails, the cache folder is not attempted.
    if (auto made = make_dir(dirs.data_dir); !made)
        return made;
    return make_dir(dirs.cache_dir);
}

}  // namespace orvane::app
