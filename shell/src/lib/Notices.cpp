#include "lib/Notices.h"

#include <cstddef>

namespace orvane {

namespace {

constexpr std::size_t kLongestName = 60;  // in code points

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Byte offsets of the code points of a UTF-8 text (a stray byte counts as one).
std::size_t code_points(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        n += is_continuation(c) ? 0 : 1;
    return n;
}

// The byte offset where code point `index` starts.
std::size_t offset_of(std::string_view text, std::size_t index) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_continuation(static_cast<unsigned char>(text[i])))
            continue;
        if (seen == index)
            return i;
        ++seen;
    }
    return text.size();
}

// Control characters as spaces, so a name or path stays on its one line.
std::string without_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7F ? ' ' : c);
    }
    return out;
}

}  // namespace

std::string saved_notice(std::string_view name) {
    return "已保存 " + std::string(name);
}

std::string failed_notice(std::string_view name) {
    return "下载失败，" + std::string(name) + " 未能保存";
}

std::string open_failed_notice(std::string_view folder) {
    return "打开文件夹失败，" + without_controls(folder) + " 未能打开";
}

std::string shown_file_name(std::string_view path_or_name) {
    std::string_view base = path_or_name;
    if (const auto slash = base.find_last_of('/'); slash != std::string_view::npos)
        base.remove_prefix(slash + 1);
    std::string name = without_controls(base);
    if (name.find_first_not_of(' ') == std::string::npos)
        return "download";
    const std::size_t length = code_points(name);
    if (length <= kLongestName)
        return name;
    const std::size_t keep_head = kLongestName / 2;
    const std::size_t keep_tail = kLongestName - keep_head - 1;
    return name.substr(0, offset_of(name, keep_head)) + "…" +
           name.substr(offset_of(name, length - keep_tail));
}

}  // namespace orvane
