#pragma once

#include <webkit2/webkit2.h>

namespace orvane::app {

// Tells the user, in the notice bar of the download's window, that the file was saved (with
// its name and its folder) or that it could not be.
void watch_download(WebKitDownload* download);

}  // namespace orvane::app
