#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace orvane {

// The window's brief notices about downloads and outside links: the text rules, apart from the
// widgets.
inline constexpr std::string_view kOpenFolderLabel = "打开文件夹";
// How long a notice stays before it hides itself.
inline constexpr std::chrono::seconds kNoticeShown{8};
// Said before an outside address that the desktop would not hand to a browser; the address
// follows it on its own, for the user to copy.
inline constexpr std::string_view kLinkNotOpenedNotice = "打开链接失败，请复制地址到浏览器中打开：";
// Said when the shown code could not reach the user's web browser ("新标签页打开",
// "在 CodePen 中打开"): no browser is set, it would not start, or the page could not be written.
inline constexpr std::string_view kPageNotOpenedNotice = "打开浏览器失败，页面未能在新标签页中打开";
inline constexpr std::string_view kCodePenNotOpenedNotice = "打开浏览器失败，代码未能在 CodePen 中打开";

// "已保存 {name}"
std::string saved_notice(std::string_view name);
// "下载失败，{name} 未能保存"
std::string failed_notice(std::string_view name);
// "打开文件夹失败，{folder} 未能打开", control characters of the path made spaces: the desktop
// has no handler for folders, or the one it has would not start.
std::string open_failed_notice(std::string_view folder);

// The name as shown: the last part of a path, control characters made spaces, an empty name
// read as "download", and a long one cut in the middle so its ending (the type) stays in view.
std::string shown_file_name(std::string_view path_or_name);

}  // namespace orvane
