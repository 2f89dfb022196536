/*
 * Tests the webview setup helpers: the page scripts rendered with and without an invoke key, the
 * filter that drops pinch gestures, the mapping of locale names to language tags, and the choice
 * of a free download path. DownloadFolder gives each of its tests a fresh temporary folder.
 * Afterwards it deletes the files its tests created and then the folder itself.
 */
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/PageScripts.h"
#include "app/WebviewSetup.h"
#include "lib/access/Bridge.h"
#include "lib/access/Builtins.h"

namespace orvane::app {
namespace {

TEST(PageScripts, are_rendered_with_the_shells_own_limit_and_the_key_only_where_asked) {
    // The limit line the transport script must contain, built from the same constant that bounds
    // the arguments header in the bridge.
    const std::string limit =
        "const MAX_ARGS_BYTES = " + std::to_string(access::kMaxArgumentsHeaderBytes) + ";";
    int keyed = 0;
    for (std::string_view script : page_scripts()) {
        // Each script is rendered once with a key and once without. In both renderings no
        // placeholder may be left.
        for (const auto& key : {std::optional<std::string_view>("k3y"), std::optional<std::string_view>()}) {
            const std::string text = access::render_page_script(script, key);
            for (std::string_view placeholder :
                 {access::kInvokeKeyPlaceholder, access::kMaxArgumentsPlaceholder})
                EXPECT_EQ(text.find(placeholder), std::string::npos)
                    << placeholder << " is left in " << text.substr(0, 80);
        }
        // Only scripts that need the invoke key go on to the key and limit checks, and they are
        // counted.
        if (!access::needs_invoke_key(script))
            continue;
        ++keyed;
        EXPECT_NE(access::render_page_script(script, "k3y").find("const INVOKE_KEY = \"k3y\";"),
                  std::string::npos);
        EXPECT_NE(access::render_page_script(script, std::nullopt).find("const INVOKE_KEY = null;"),
                  std::string::npos);
        EXPECT_NE(access::render_page_script(script, std::nullopt).find(limit), std::string::npos)
            << "the transport refuses past the shell's own limit";
    }
    // Exactly one of the page scripts may be rendered with the key.
    EXPECT_EQ(keyed, 1) << "only the transport holds the key";
    EXPECT_NE(close_route_script().find("window.close ="), std::string_view::npos);
    EXPECT_NE(close_listener_script().find("orvane://localhost"), std::string_view::npos);
}

TEST(ZoomGestures, pinches_are_swallowed_and_one_finger_still_reaches_the_page) {
    // Two distinct pointer values that the test uses only as the identities of two touch
    // sequences.
    auto* first = reinterpret_cast<GdkEventSequence*>(0x10);
    auto* second = reinterpret_cast<GdkEventSequence*>(0x20);
    struct Step {
        GdkEventType type;
        GdkEventSequence* sequence;
        bool swallowed;
    };
    // While the first finger is down, every event of the second sequence is swallowed as part of a
    // pinch. Once the first finger ends, a new touch of the second sequence counts as a plain
    // one-finger touch and passes.
    const std::vector<Step> steps = {
        {GDK_TOUCHPAD_PINCH, nullptr, true}, {GDK_SCROLL, nullptr, false},
        {GDK_TOUCH_BEGIN, first, false},     {GDK_TOUCH_UPDATE, first, false},
        {GDK_TOUCH_BEGIN, second, true},     {GDK_TOUCH_UPDATE, second, true},
        {GDK_TOUCH_UPDATE, first, false},    {GDK_TOUCH_END, second, true},
        {GDK_TOUCH_END, first, false},       {GDK_TOUCH_BEGIN, second, false},  // alone now: a plain touch
        {GDK_TOUCH_CANCEL, second, false},   {GDK_TOUCH_BEGIN, first, false},
    };
    ZoomGestureFilter filter;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        GdkEvent event{};
        event.type = steps[i].type;
        // GdkEvent is a union, so `touch.sequence` is written only for the touch types, from
        // GDK_TOUCH_BEGIN to GDK_TOUCH_CANCEL. Other events stay zeroed.
        if (steps[i].type >= GDK_TOUCH_BEGIN && steps[i].type <= GDK_TOUCH_CANCEL)
            event.touch.sequence = steps[i].sequence;
        EXPECT_EQ(filter.swallows(&event), steps[i].swallowed) << "step " << i;
    }
}

TEST(PreferredLanguages, locale_names_become_language_tags) {
    struct Case {
        std::vector<const char*> names;
        std::vector<std::string> expected;
    };
    // Encoding suffixes and "@" modifiers are dropped, repeated tags appear once, and C or POSIX
    // yield no tag. Each list ends with nullptr, which marks its end for preferred_languages.
    const std::vector<Case> cases = {
        {{"zh_CN.UTF-8", "zh_CN", "zh.UTF-8", "zh", "C", nullptr}, {"zh-CN", "zh"}},
        {{"de_DE@euro", "de_DE", "de", "POSIX", nullptr}, {"de-DE", "de"}},
        {{"C", nullptr}, {}},
        {{nullptr}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preferred_languages(c.names.data()), c.expected) << (c.names[0] ? c.names[0] : "(none)");
}

class DownloadFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // g_dir_make_tmp creates a unique folder from the XXXXXX template. g_autofree frees the
        // returned string once it has been copied into m_dir.
        g_autofree char* dir = g_dir_make_tmp("orvane-downloads-XXXXXX", nullptr);
        ASSERT_NE(dir, nullptr);
        m_dir = dir;
    }
    void TearDown() override {
        // Only files made through touch() are removed, then the folder. g_rmdir removes only an
        // empty folder.
        for (const auto& file : m_files)
            g_remove(file.c_str());
        g_rmdir(m_dir.c_str());
    }
    void touch(const std::string& name) {
        m_files.push_back(m_dir + "/" + name);
        // The temporary ofstream is flushed and closed at the end of the statement, so the file
        // exists before the next call looks for it.
        std::ofstream(m_files.back()) << "x";
    }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
    std::vector<std::string> m_files;
};

TEST_F(DownloadFolder, suggested_name_is_kept_and_never_overwritten) {
    // A taken name gets " (n)" before its extension, with n counting up from 1. A name without an
    // extension, or one that starts with a dot, gets the suffix at its end: ".hidden" becomes
    // ".hidden (1)".
    EXPECT_EQ(unused_download_path(m_dir, "report.pdf"), path("report.pdf"));
    touch("report.pdf");
    EXPECT_EQ(unused_download_path(m_dir, "report.pdf"), path("report (1).pdf"));
    touch("report (1).pdf");
    EXPECT_EQ(unused_download_path(m_dir, "report.pdf"), path("report (2).pdf"));
    touch("README");
    EXPECT_EQ(unused_download_path(m_dir, "README"), path("README (1)"));
    touch(".hidden");
    EXPECT_EQ(unused_download_path(m_dir, ".hidden"), path(".hidden (1)"));
}

TEST_F(DownloadFolder, suggested_name_cannot_leave_the_folder) {
    // Only the last path component is kept, so "../../etc/passwd" becomes "passwd". An empty name
    // or ".." falls back to "download".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../../etc/passwd", "passwd"},
        {"/tmp/x.txt", "x.txt"},
        {"", "download"},
        {"..", "download"},
        {"a/", "a"},
    };
    for (const auto& [suggested, expected] : cases)
        EXPECT_EQ(unused_download_path(m_dir, suggested), path(expected)) << suggested;
}

}  // namespace
}  // namespace orvane::app
