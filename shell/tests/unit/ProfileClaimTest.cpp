// The profile's lock and the socket of the running program, for real, in a temporary folder.
#include <gtest/gtest.h>

#include <glib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "lib/SingleInstance.h"
#include "platform/posix/PosixProcess.h"
#include "platform/posix/ProfileClaim.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using posix::claim_profile;
using posix::InstanceServer;
using Outcome = posix::ProfileClaim::Outcome;
using test::TempDir;

// Long enough for a slow machine; a hang fails the case instead of holding it.
constexpr auto kPatience = 30s;

// Runs `later_start` on a thread of its own while this thread turns the main loop, as the
// running program's does; returns what the later start got.
template <class F>
auto while_the_loop_runs(F later_start) {
    auto result = std::async(std::launch::async, std::move(later_start));
    while (result.wait_for(0ms) != std::future_status::ready) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(1ms);
    }
    return result.get();
}

std::unique_ptr<InstanceServer> hold(const std::string& folder) {
    auto claim = claim_profile(folder, "", 1s);
    EXPECT_TRUE(claim) << (claim ? "" : claim.error().message);
    if (!claim)
        return nullptr;
    EXPECT_EQ(claim.value().outcome, Outcome::Holder);
    EXPECT_EQ(claim.value().warning, "");
    return std::move(claim.value().server);
}

class ProfileClaim : public ::testing::TestWithParam<bool> {
protected:
    // The folder of the profile, past the length of a socket address when the case says so.
    std::string folder() const {
        std::filesystem::path path = m_dir.path();
        if (GetParam())
            path /= std::string(120, 'p');
        return (path / "com.velmor.orvane-ai").string();
    }
    TempDir m_dir;
};

TEST_P(ProfileClaim, a_later_start_has_the_holder_present_its_window_with_the_startup_id_and_is_done) {
    auto first = hold(folder());
    ASSERT_TRUE(first);
    std::vector<std::string> presented;
    first->serve([&](const std::string& id) {
        presented.push_back(id);
        return true;
    });

    auto later = while_the_loop_runs([&] { return claim_profile(folder(), "menu-1_TIME42", kPatience); });
    ASSERT_TRUE(later) << later.error().message;
    EXPECT_EQ(later.value().outcome, Outcome::HandedOver);
    EXPECT_EQ(presented, std::vector<std::string>{"menu-1_TIME42"});

    struct stat socket_stat {};
    ASSERT_EQ(::stat((std::filesystem::path(folder()) / kInstanceSocketName).c_str(), &socket_stat), 0);
    EXPECT_TRUE(S_ISSOCK(socket_stat.st_mode));
    EXPECT_EQ(socket_stat.st_mode & 0777, 0600u);
    struct stat folder_stat {};
    ASSERT_EQ(::stat(folder().c_str(), &folder_stat), 0);
    EXPECT_EQ(folder_stat.st_mode & 0777, 0700u);
}

INSTANTIATE_TEST_SUITE_P(Folders, ProfileClaim, ::testing::Values(false, true), [](const auto& info) {
    return info.param ? "longer_than_a_socket_address" : "short";
});

TEST(ProfileClaimHolder, other_profiles_are_held_side_by_side) {
    TempDir dir;
    auto one = hold((dir.path() / "one").string());
    auto two = hold((dir.path() / "two").string());
    EXPECT_TRUE(one && two);
}

TEST(ProfileClaimHolder, a_holder_that_does_not_answer_fails_the_later_start_once_its_patience_is_spent) {
    TempDir dir;
    const std::string folder = (dir.path() / "profile").string();
    auto first = hold(folder);  // listening, but its loop never turns
    ASSERT_TRUE(first);
    auto later = claim_profile(folder, "", 300ms);
    ASSERT_FALSE(later);
    EXPECT_NE(later.error().message.find("did not answer"), std::string::npos) << later.error().message;
}

TEST(ProfileClaimHolder, a_start_while_the_holder_ends_waits_and_then_holds_the_profile) {
    TempDir dir;
    const std::string folder = (dir.path() / "profile").string();
    auto first = hold(folder);
    ASSERT_TRUE(first);
    // Its window is gone: it answers no more, but it still holds the profile while it ends.
    std::atomic<int> asked{0};
    first->serve([&](const std::string&) {
        ++asked;
        return false;
    });
    auto later = std::async(std::launch::async, [&] { return claim_profile(folder, "", kPatience); });
    while (asked == 0) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(1ms);
    }
    first->stop_listening();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(later.wait_for(0ms), std::future_status::timeout) << "it took the profile of a running program";

    first.reset();  // the process has ended
    auto claimed = later.get();
    ASSERT_TRUE(claimed) << claimed.error().message;
    EXPECT_EQ(claimed.value().outcome, Outcome::Holder);
}

TEST(ProfileClaimHolder, a_crashed_holders_socket_and_lock_file_do_not_stop_the_next_start) {
    TempDir dir;
    const std::string folder = (dir.path() / "profile").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto claim = claim_profile(folder, "", 1s);
        ::_exit(claim && claim.value().outcome == Outcome::Holder ? 0 : 1);  // no clean-up, as in a crash
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "profile" / kInstanceSocketName));

    auto next = claim_profile(folder, "", 5s);
    ASSERT_TRUE(next) << next.error().message;
    EXPECT_EQ(next.value().outcome, Outcome::Holder);
}

// A fatal end leaves the launched backend running by design; it must not keep the profile.
TEST(ProfileClaimHolder, a_child_the_holder_started_does_not_hold_the_profile_once_the_holder_is_gone) {
    TempDir dir;
    const std::string folder = (dir.path() / "profile").string();
    auto first = hold(folder);
    ASSERT_TRUE(first);
    auto child = posix::spawn_process(SpawnOptions{"/bin/sleep", {"60"}, ""});
    ASSERT_TRUE(child) << child.error().message;
    first.reset();

    auto next = claim_profile(folder, "", 2s);
    EXPECT_TRUE(next && next.value().outcome == Outcome::Holder) << (next ? "" : next.error().message);
    child.value()->terminate();
    child.value()->wait();
}

TEST(ProfileClaimHolder, a_folder_that_takes_no_lock_or_no_socket_still_lets_the_program_run_and_says_why) {
    struct Case {
        std::string_view in_the_way;  // a folder where the file should be
        Outcome outcome;
        std::string_view warning;  // how it starts
    };
    const Case cases[] = {
        {kInstanceLockName, Outcome::Unguarded,
         "other starts are not kept off this profile: cannot open the profile's lock in "},
        {kInstanceSocketName, Outcome::Holder,
         "later starts cannot reach this one: cannot remove the profile's old socket"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto folder = dir.path() / "profile";
        std::filesystem::create_directories(folder / c.in_the_way / "in-the-way");
        auto claim = claim_profile(folder.string(), "", 1s);
        ASSERT_TRUE(claim) << claim.error().message;
        EXPECT_EQ(claim.value().outcome, c.outcome) << c.in_the_way;
        EXPECT_TRUE(claim.value().warning.starts_with(c.warning)) << claim.value().warning;
        if (c.outcome == Outcome::Holder) {
            EXPECT_FALSE(claim_profile(folder.string(), "", 200ms)) << "it no longer holds the profile";
        }
    }
}

// A raw peer on the holder's socket.
int connect_to(const std::string& folder) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder + "/" + std::string(kInstanceSocketName);
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    return fd;
}

TEST(ProfileClaimHolder, a_silent_or_babbling_peer_neither_blocks_the_loop_nor_gets_an_answer) {
    TempDir dir;
    const std::string folder = (dir.path() / "profile").string();
    auto first = hold(folder);
    ASSERT_TRUE(first);
    int presented = 0;
    first->serve([&](const std::string&) { return ++presented, true; });

    const int silent = connect_to(folder);
    const int babbling = connect_to(folder);
    const std::string noise(4096, 'x');
    ASSERT_EQ(::send(babbling, noise.data(), noise.size(), MSG_NOSIGNAL), static_cast<ssize_t>(noise.size()));

    // A proper request is answered meanwhile.
    auto later = while_the_loop_runs([&] { return claim_profile(folder, "", kPatience); });
    ASSERT_TRUE(later) << later.error().message;
    EXPECT_EQ(presented, 1);

    // The babbler was cut off unanswered (its unread bytes make that a reset); the silent one,
    // dropped or still waiting, got no answer either.
    char buffer[16];
    const auto [got, error] = while_the_loop_runs([&] {
        const ssize_t n = ::recv(babbling, buffer, sizeof(buffer), 0);
        return std::pair(n, errno);
    });
    EXPECT_TRUE(got == 0 || (got < 0 && error == ECONNRESET)) << got << " " << error;
    EXPECT_LE(::recv(silent, buffer, sizeof(buffer), MSG_DONTWAIT), 0);
    ::close(silent);
    ::close(babbling);
}

}  // namespace
}  // namespace orvane
