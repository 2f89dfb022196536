/*
 * Builds the one-off HTML files handed to the user's web browser, writes them and deletes old
 * ones. browser_page_content checks the text and shapes it into either the marked code or an
 * auto-posting CodePen form. write_browser_page creates the folder, opens it through
 * open_own_folder and writes a new file under a name from random_name. remove_browser_pages_before
 * reopens the folder the same way and deletes only files whose names pass is_page_name. Fd closes
 * each descriptor on every early return.
 */
#include "lib/BrowserPages.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "lib/Random.h"

namespace orvane {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Eight random bytes give the sixteen hex characters of each name, a count is_page_name checks
// too.
constexpr std::size_t kRandomBytes = 8;
constexpr std::string_view kSuffix = ".html";

// Only Code gets "page-"; every other kind gets "codepen-".
std::string_view prefix_of(BrowserPage kind) {
    return kind == BrowserPage::Code ? "page-" : "codepen-";
}

// Safe inside a double-quoted attribute and as text: no content can end the attribute or start
// a tag.
std::string escaped_for_attribute(std::string_view text) {
    std::string out;
    // Reserves one extra byte per eight for entities, e.g. 90 for 80 bytes of text; a longer
    // result simply grows.
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Posted at once; the button is there for a browser with scripts off. Coming back to this page
// (the browser's Back) does not post it again, so Back leaves CodePen instead of returning to it.
std::string codepen_page(std::string_view data) {
    std::string page =
        "<!doctype html>\n"
        "<html lang=\"zh-CN\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<title>在 CodePen 中打开</title>\n"
        "</head>\n"
        "<body>\n"
        "<form id=\"prefill\" method=\"POST\" action=\"";
    page += kCodePenPrefillAddress;
    page += "\">\n<input type=\"hidden\" name=\"data\" value=\"";
    page += escaped_for_attribute(data);
    page +=
        "\">\n"
        "<p>正在打开 CodePen……如果没有自动打开，请点击下面的按钮。</p>\n"
        "<button type=\"submit\">在 CodePen 中打开</button>\n"
        "</form>\n"
        "<script>\n"
        "var entry = performance.getEntriesByType ? performance.getEntriesByType(\"navigation\")[0] : null;\n"
        "if (!entry || entry.type !== \"back_forward\") document.getElementById(\"prefill\").submit();\n"
        "</script>\n"
        "</body>\n"
        "</html>\n";
    return page;
}

// Owns one descriptor and closes it on destruction unless it is negative; release hands it out and
// leaves -1, so close is skipped. Move construction alone lets Result<Fd> carry it.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            close(m_fd);
    }
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The folder, opened without following a link, when it is the user's own; narrowed to the user.
Result<Fd> open_own_folder(const std::string& folder) {
    // O_NOFOLLOW fails the open when the folder itself is a symbolic link, and fstat through the
    // same descriptor checks the very directory later used by openat.
    Fd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0)
        return Error::from_errno(errno, "cannot open the folder " + folder);
    struct stat st {};
    if (fstat(dir.get(), &st) != 0)
        return Error::from_errno(errno, "cannot read the folder " + folder);
    if (st.st_uid != geteuid())
        return Error::from_message("the folder " + folder + " is not the user's own");
    // Only group and other bits count: 0755 leaves 0055, so it is narrowed to 0700, while 0700
    // needs no call.
    if ((st.st_mode & 077) != 0 && fchmod(dir.get(), 0700) != 0)
        return Error::from_errno(errno, "cannot make the folder " + folder + " private");
    return dir;
}

Result<std::string> random_name(BrowserPage kind) {
    std::array<unsigned char, kRandomBytes> bytes{};
    TRY(fill_secure_random(bytes));
    std::string name(prefix_of(kind));
    constexpr const char* kHex = "0123456789abcdef";
    // Each byte becomes two lowercase hex digits, high half first: 0x3c gives "3c".
    for (unsigned char b : bytes) {
        name += kHex[b >> 4];
        name += kHex[b & 0xF];
    }
    name += kSuffix;
    return name;
}

bool is_page_name(std::string_view name) {
    for (BrowserPage kind : {BrowserPage::Code, BrowserPage::CodePen}) {
        const std::string_view prefix = prefix_of(kind);
        // Length first: 5 + 16 + 5 = 26 for "page-" names, 8 + 16 + 5 = 29 for "codepen-";
        // uppercase digits fail, as random_name never writes them.
        if (name.size() != prefix.size() + 2 * kRandomBytes + kSuffix.size() || !name.starts_with(prefix) ||
            !name.ends_with(kSuffix))
            continue;
        const std::string_view random = name.substr(prefix.size(), 2 * kRandomBytes);
        bool hex = true;
        for (char c : random)
            hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        if (hex)
            return true;
    }
    return false;
}

Result<void> write_all(int fd, std::string_view content) {
    // write may take only part of the content; the loop advances past it and retries a call
    // interrupted by a signal.
    while (!content.empty()) {
        const ssize_t n = write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Error::from_errno(errno, "cannot write the page");
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return ok();
}

}  // namespace

Result<std::string> browser_page_content(BrowserPage kind, std::string_view text) {
    // Checked before validation, so an oversized text is never scanned; the message reads "32
    // MiB".
    if (text.size() > kLargestBrowserPageText)
        return Error::from_message("the code is larger than " +
                                   std::to_string(kLargestBrowserPageText / kMiB) + " MiB");
    if (!g_utf8_validate_len(text.data(), text.size(), nullptr))
        return Error::from_message("the code is not UTF-8 text");
    if (kind == BrowserPage::CodePen)
        return codepen_page(text);
    std::string content(kByteOrderMark);
    content += text;
    return content;
}

Result<std::string> write_browser_page(const std::string& folder, BrowserPage kind,
                                       std::string_view content) {
    g_autofree char* parent = g_path_get_dirname(folder.c_str());
    // The parent is created with all its ancestors; the folder gets its own mkdir so an existing
    // one (EEXIST) is accepted and then checked.
    if (g_mkdir_with_parents(parent, 0700) != 0)
        return Error::from_errno(errno, std::string("cannot create the folder ") + parent);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Error::from_errno(errno, "cannot create the folder " + folder);
    const Fd dir = TRY(open_own_folder(folder));
    const std::string name = TRY(random_name(kind));
    // A new file only: O_EXCL never writes into a file or through a link that is there already.
    const Fd file(
        openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0)
        return Error::from_errno(errno, "cannot create a page in " + folder);
    if (auto written = write_all(file.get(), content); !written) {
        // A failed write unlinks the partial file through the same directory descriptor, so no
        // truncated page remains.
        unlinkat(dir.get(), name.c_str(), 0);
        return written.error();
    }
    g_autofree char* path = g_build_filename(folder.c_str(), name.c_str(), nullptr);
    return std::string(path);
}

void remove_browser_pages_before(const std::string& folder, std::chrono::system_clock::time_point cutoff) {
    auto opened = open_own_folder(folder);
    if (!opened)
        return;  // no folder yet, or not ours to clean
    Fd dir = opened.release_value();
    const int dir_fd = dir.get();
    DIR* entries = fdopendir(dir_fd);
    if (!entries)
        return;
    // Once fdopendir succeeds the DIR owns the descriptor and closedir closes it; if fdopendir
    // fails, dir still owns it and closes it on return.
    dir.release();  // closedir closes it
    while (const dirent* entry = readdir(entries)) {
        if (!is_page_name(entry->d_name))
            continue;
        struct stat st {};
        // Links and directories bearing a page name are skipped, as are entries that vanish
        // meanwhile.
        if (fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Nanoseconds are kept in the comparison; only files strictly older than cutoff are
        // unlinked, and unlink failures are ignored.
        const auto changed = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) +
                             std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                 std::chrono::nanoseconds(st.st_mtim.tv_nsec));
        if (changed < cutoff)
            unlinkat(dir_fd, entry->d_name, 0);
    }
    closedir(entries);
}

}  // namespace orvane
