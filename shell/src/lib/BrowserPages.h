#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "lib/Result.h"

namespace orvane {

// What the interface hands to the user's web browser through a file the program writes for it:
// the shown code as a page of its own ("新标签页打开"), or the prefill data of CodePen's form
// ("在 CodePen 中打开"), posted from a small page that sends it at once.
enum class BrowserPage { Code, CodePen };

// The largest text taken: a 20 MiB upload written into the code as a data URL, with room for
// the markup around it. A larger one is no generation or import a person made.
inline constexpr std::size_t kMiB = std::size_t{1024} * 1024;
inline constexpr std::size_t kLargestBrowserPageText = 32 * kMiB;
// How long a written page is kept: a browser that has to start first has read it well before,
// and a reload of its tab still finds it meanwhile.
inline constexpr std::chrono::minutes kBrowserPageLifetime{10};
// Where the form sends the code (the interface's CODEPEN_PREFILL_URL); the page does not choose it.
inline constexpr std::string_view kCodePenPrefillAddress = "https://codepen.io/pen/define";

// The file's content for the page's text: the code as it is (after a byte-order mark, so the
// browser reads it as UTF-8 whatever the code declares or omits), or the form page. A text
// larger than kLargestBrowserPageText or not UTF-8 (a NUL counts as not text) is refused.
[[nodiscard]] Result<std::string> browser_page_content(BrowserPage kind, std::string_view text);

// Writes `content` to a new file of `folder` under a name of the program's choosing
// ("page-…html" or "codepen-…html"), readable by the user alone; the folder is made, or
// narrowed, to the user alone and must be the user's own folder, not a link. The file's path.
[[nodiscard]] Result<std::string> write_browser_page(const std::string& folder, BrowserPage kind,
                                                     std::string_view content);

// Removes the written pages of `folder` last changed before `cutoff`; nothing else in it.
void remove_browser_pages_before(const std::string& folder, std::chrono::system_clock::time_point cutoff);

}  // namespace orvane
