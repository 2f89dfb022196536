#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/WebviewSetup.h"

namespace orvane::app {
namespace {

TEST(PreferredLanguages, locale_names_become_language_tags) {
    struct Case {
        std::vector<const char*> names;
        std::vector<std::string> expected;
    };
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
        g_autofree char* dir = g_dir_make_tmp("orvane-downloads-XXXXXX", nullptr);
        ASSERT_NE(dir, nullptr);
        m_dir = dir;
    }
    void TearDown() override {
        for (const auto& file : m_files)
            g_remove(file.c_str());
        g_rmdir(m_dir.c_str());
    }
    void touch(const std::string& name) {
        m_files.push_back(m_dir + "/" + name);
        std::ofstream(m_files.back()) << "x";
    }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
    std::vector<std::string> m_files;
};

TEST_F(DownloadFolder, suggested_name_is_kept_and_never_overwritten) {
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
