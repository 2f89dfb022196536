#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "lib/Notices.h"

namespace orvane {
namespace {

TEST(Notices, say_what_was_saved_or_not_saved_with_the_files_name) {
    EXPECT_EQ(saved_notice("pictoloom-export.zip"), "已保存 pictoloom-export.zip");
    EXPECT_EQ(failed_notice("index.html"), "下载失败，index.html 未能保存");
}

TEST(Notices, say_which_folder_could_not_be_opened_on_one_line) {
    EXPECT_EQ(open_failed_notice("/home/u/下载"), "打开文件夹失败，/home/u/下载 未能打开");
    EXPECT_EQ(open_failed_notice("/home/u/a\nb\x7f"), "打开文件夹失败，/home/u/a b  未能打开");
}

struct NameCase {
    std::string given;
    std::string shown;
};

std::string repeat(std::string_view part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

class ShownFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ShownFileName, is_the_last_part_of_the_path_made_safe_to_show) {
    EXPECT_EQ(shown_file_name(GetParam().given), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownFileName,
    ::testing::Values(NameCase{"/home/u/Downloads/index (1).html", "index (1).html"},
                      NameCase{"账户数据导出.json", "账户数据导出.json"},
                      NameCase{"a\nb\tc.txt", "a b c.txt"}, NameCase{"", "download"},
                      NameCase{"/home/u/", "download"}, NameCase{"\n", "download"},
                      // 30 code points, "…", the last 29: the ending stays and no character is cut in half.
                      NameCase{repeat("a", 40) + repeat("档", 40) + ".zip",
                               repeat("a", 30) + "…" + repeat("档", 25) + ".zip"}));

}  // namespace
}  // namespace orvane
