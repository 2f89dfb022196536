/*
 * Tests the browser-page helpers: browser_page_content turns code into page bytes,
 * write_browser_page stores them under a folder, and remove_browser_pages_before deletes aged
 * pages. The content tests check that a Code page is the code behind a byte order mark, and that a
 * CodePen page wraps the data in a form whose head and tail never change. The file tests check
 * fresh random names, owner-only modes on files and created folders, refusal of a link in the
 * folder's place, and removal of only aged regular files with the program's name pattern. Small
 * helpers read files, list folders sorted, read modes without following links and backdate
 * timestamps. TempFolder gives each test a folder that is deleted with its contents when the test
 * ends.
 */
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "lib/BrowserPages.h"

namespace orvane {
namespace {

// The UTF-8 byte order mark, which the Code page must carry before the unchanged code.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; if the file cannot be opened, the stream fails and the
    // result is empty.
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string base_name(const std::string& path) {
    // g_autofree frees the glib string when the function returns, after the return value has
    // copied it.
    g_autofree char* name = g_path_get_basename(path.c_str());
    return name;
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    // lstat reports a link's own mode rather than its target's, and masking with 07777 keeps only
    // the permission and special bits, so a plain 0600 compares equal.
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    // A missing or unreadable folder yields an empty list rather than a failure.
    GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
    if (!dir)
        return names;
    while (const char* name = g_dir_read_name(dir))
        names.emplace_back(name);
    g_dir_close(dir);
    // Sorting makes positions predictable, so "codepen-..." comes before both "page-..." names in
    // the tests.
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of the test's own, removed with what is in it.
class TempFolder {
public:
    TempFolder() {
        // g_dir_make_tmp fills in the XXXXXX and creates the folder; if it cannot, g_error ends
        // the test run.
        g_autofree char* path = g_dir_make_tmp("orvane-pages-XXXXXX", nullptr);
        if (!path)
            g_error("cannot make a temporary folder");
        m_path = path;
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    // Joins with a bare '/', so a name may hold sub-paths such as "cache/browser-pages".
    std::string operator/(std::string_view name) const { return m_path + "/" + std::string(name); }

private:
    std::string m_path;
};

void age(const std::string& path, std::chrono::seconds by) {
    const auto then = std::chrono::system_clock::now() - by;
    // Sets both access and modification times to whole seconds `by` ago; the nanosecond part is
    // zero.
    const timespec times[2] = {{std::chrono::system_clock::to_time_t(then), 0},
                               {std::chrono::system_clock::to_time_t(then), 0}};
    // AT_SYMLINK_NOFOLLOW ages a link itself, so a link whose target does not exist can still be
    // aged; the ASSERT only returns from age, not from the test.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(BrowserPage, the_code_page_is_the_code_as_it_is_after_a_byte_order_mark) {
    const std::string code = "<html><head><title>你好</title></head><body>\"'<&></body></html>";
    // The code holds non-ASCII text, quotes and angle brackets, to show that nothing is escaped or
    // re-encoded.
    const auto content = browser_page_content(BrowserPage::Code, code);
    ASSERT_TRUE(content) << content.error().message;
    EXPECT_EQ(content.value(), std::string(kByteOrderMark) + code);
}

TEST(BrowserPage, a_text_larger_than_the_limit_or_not_utf8_is_refused) {
    struct Case {
        std::string what;
        std::string text;
        bool taken;
    };
    // Boundaries: exactly kLargestBrowserPageText bytes is taken and one more is refused; a lone
    // 0xff, a three-byte character cut after two bytes and an embedded NUL (length 10 given so the
    // bytes after it stay) are refused; empty is taken.
    const std::vector<Case> cases = {
        {"the largest", std::string(kLargestBrowserPageText, 'a'), true},
        {"one byte more", std::string(kLargestBrowserPageText + 1, 'a'), false},
        {"a stray byte", "<p>\xff</p>", false},
        {"a cut character", "<p>\xe4\xbd</p>", false},
        {"a NUL", std::string("<p>a\0b</p>", 10), false},
        {"empty", "", true},
    };
    // Both page kinds must apply the same size and UTF-8 rules.
    for (BrowserPage kind : {BrowserPage::Code, BrowserPage::CodePen}) {
        for (const auto& c : cases)
            EXPECT_EQ(browser_page_content(kind, c.text).has_value(), c.taken) << c.what;
    }
}

// The form page split at the data's attribute: what comes before, the attribute's raw text and
// what comes after.
struct FormPage {
    std::string head, value, tail;
};

FormPage split_at_data(const std::string& page) {
    // The head ends just after this opening quote and the tail starts at the closing quote, so
    // `value` holds only the escaped text.
    constexpr std::string_view kOpen = "name=\"data\" value=\"";
    const auto at = page.find(kOpen);
    if (at == std::string::npos)
        return {};
    const auto from = at + kOpen.size();
    // The first '"' after the opening ends the value, which only holds because the page escapes
    // every quote in the data, as checked below.
    const auto to = page.find('"', from);
    return {page.substr(0, from), page.substr(from, to - from), page.substr(to)};
}

// What a browser reads from the attribute's raw text.
std::string attribute_value(std::string raw) {
    // Decoding runs in one pass, position by position, and never rescans its output, so "&amp;lt;"
    // becomes "&lt;", not "<".
    const std::pair<std::string, std::string> entities[] = {
        {"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
        bool replaced = false;
        for (const auto& [entity, text] : entities) {
            if (raw.compare(i, entity.size(), entity) == 0) {
                out += text;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        // A byte that starts no known entity is copied unchanged.
        if (!replaced)
            out += raw[i++];
    }
    return out;
}

TEST(BrowserPage, the_codepen_page_posts_the_whole_data_to_the_prefill_form_whatever_the_code_holds) {
    // Baseline page for the plain data "{}"; its head and tail are compared with every other page.
    const auto plain = split_at_data(browser_page_content(BrowserPage::CodePen, "{}").value());
    ASSERT_NE(
        plain.head.find("<form id=\"prefill\" method=\"POST\" action=\"https://codepen.io/pen/define\">"),
        std::string::npos)
        << plain.head;
    // The button lets the form be sent where scripts do not run, and the .submit() call sends it
    // as soon as the page loads.
    ASSERT_NE(plain.tail.find("<button type=\"submit\">"), std::string::npos) << "the button for no scripts";
    ASSERT_NE(plain.tail.find(".submit()"), std::string::npos) << "sent at once";

    // Each string tries to end the attribute, open or close tags, or already holds entities that
    // must come back literally rather than decoded twice.
    const std::vector<std::string> hostile = {
        R"({"html":"<a href=\"x\">'q'</a>"})",
        R"("><script>alert(1)</script><input name="data" value=")",
        "'></form><form action='https://evil.example/'>",
        "&quot; &amp;lt; &#39; &",
        "{\"html\":\"代码</script><!--\"}",
    };
    for (const auto& data : hostile) {
        const auto page = browser_page_content(BrowserPage::CodePen, data);
        ASSERT_TRUE(page) << data;
        const auto parts = split_at_data(page.value());
        // Decoding the raw attribute text must give the data back byte for byte.
        EXPECT_EQ(attribute_value(parts.value), data);
        // No raw quote or angle bracket may stay inside the attribute.
        EXPECT_EQ(parts.value.find_first_of("<>\"'"), std::string::npos) << parts.value;
        // Nothing of the data changed the page around the attribute.
        EXPECT_EQ(parts.head, plain.head) << data;
        EXPECT_EQ(parts.tail, plain.tail) << data;
    }
}

TEST(BrowserPageFile, each_page_gets_a_new_name_of_the_programs_readable_by_the_user_alone) {
    const TempFolder temp;
    // Two levels are missing, so the write must create both, each with mode 0700 as checked at the
    // end.
    const std::string folder = temp / "cache/browser-pages";  // neither is there yet
    const auto first = write_browser_page(folder, BrowserPage::Code, "<p>一</p>");
    const auto second = write_browser_page(folder, BrowserPage::Code, "<p>二</p>");
    const auto form = write_browser_page(folder, BrowserPage::CodePen, "<form></form>");
    // Stops here on any failure, before value() is read from an error.
    ASSERT_TRUE(first && second && form);

    EXPECT_EQ(read_file(first.value()), "<p>一</p>");
    EXPECT_EQ(read_file(second.value()), "<p>二</p>");
    EXPECT_EQ(read_file(form.value()), "<form></form>");
    const std::regex page_name(R"(page-[0-9a-f]{16}\.html)");
    const auto names = names_in(folder);
    ASSERT_EQ(names.size(), 3u);
    // After sorting, index 0 is the CodePen page and indexes 1 and 2 are the two Code pages.
    EXPECT_TRUE(std::regex_match(names[2], page_name) && std::regex_match(names[1], page_name)) << names[1];
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(codepen-[0-9a-f]{16}\.html)"))) << names[0];
    // The returned path is the given folder, a '/', and the new name.
    EXPECT_EQ(first.value(), folder + "/" + base_name(first.value()));
    for (const auto& path : {first.value(), second.value(), form.value()})
        EXPECT_EQ(mode_of(path), 0600u) << path;
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(temp / "cache"), 0700u);
}

TEST(BrowserPageFile, a_folder_open_to_others_is_narrowed_and_a_link_in_its_place_is_refused) {
    const TempFolder temp;
    const std::string open = temp / "open";
    ASSERT_EQ(g_mkdir(open.c_str(), 0755), 0);
    // The mode given to mkdir is reduced by the umask, so chmod sets 0755 for certain.
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);  // whatever the umask
    // Writing into an existing folder that others can read narrows it to 0700.
    ASSERT_TRUE(write_browser_page(open, BrowserPage::Code, "x"));
    EXPECT_EQ(mode_of(open), 0700u);

    const std::string elsewhere = temp / "elsewhere";
    const std::string link = temp / "link";
    ASSERT_EQ(g_mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), link.c_str()), 0);
    // A link where the folder should be makes the write fail, and nothing may be written through
    // it into the target.
    EXPECT_FALSE(write_browser_page(link, BrowserPage::Code, "x"));
    EXPECT_TRUE(names_in(elsewhere).empty());
}

TEST(BrowserPageFile, clean_up_removes_the_aged_pages_and_nothing_else) {
    const TempFolder temp;
    const std::string folder = temp / "pages";
    const auto aged = write_browser_page(folder, BrowserPage::Code, "old");
    const auto aged_form = write_browser_page(folder, BrowserPage::CodePen, "old");
    const auto fresh = write_browser_page(folder, BrowserPage::Code, "new");
    ASSERT_TRUE(aged && aged_form && fresh);
    // Five seconds past the lifetime, so the cutoff taken later from now() still falls after these
    // times.
    const std::chrono::seconds over = kBrowserPageLifetime + std::chrono::seconds(5);
    age(aged.value(), over);
    age(aged_form.value(), over);
    // Not the program's: another name, a page's name on a folder, a link.
    const std::set<std::string> others = {"notes.html", "page-0123456789ABCDEF.html",
                                          "page-0123456789abcdef.html", "codepen-0123456789abcdef.html"};
    std::ofstream(folder + "/notes.html") << "keep";
    std::ofstream(folder + "/page-0123456789ABCDEF.html") << "keep";
    ASSERT_EQ(g_mkdir((folder + "/page-0123456789abcdef.html").c_str(), 0700), 0);
    // The link's target is never created, so the link dangles.
    ASSERT_EQ(symlink((temp / "target").c_str(), (folder + "/codepen-0123456789abcdef.html").c_str()), 0);
    for (const auto& name : others)
        age(folder + "/" + name, over);

    // Cutoff is now minus the lifetime: only the two aged program pages fall before it.
    remove_browser_pages_before(folder, std::chrono::system_clock::now() - kBrowserPageLifetime);
    std::set<std::string> left;
    for (const auto& name : names_in(folder))
        left.insert(name);
    std::set<std::string> wanted = others;
    wanted.insert(base_name(fresh.value()));
    EXPECT_EQ(left, wanted);

    // A missing folder must be passed over without throwing.
    remove_browser_pages_before(temp / "missing", std::chrono::system_clock::now());  // no folder: nothing
}

}  // namespace
}  // namespace orvane
