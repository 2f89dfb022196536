// The POSIX layer, for real: processes, the TCP probe and line writing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "TestSupport.h"
#include "platform/posix/PosixProcess.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string read_all(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Zombie: ended but not yet reaped.
bool has_ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    auto close_paren = line.rfind(')');
    return close_paren != std::string::npos && line.size() > close_paren + 2 && line[close_paren + 2] == 'Z';
}

// Whether the process ignores SIGTERM by its signal mask in /proc, within 10 s: a shell's trap
// is set when the shell gets to it, which on a busy machine is no fixed time after the spawn.
bool comes_to_ignore_sigterm(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigIgn:", 0) != 0)
                continue;
            const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
            if (ignored & (1ULL << (SIGTERM - 1)))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// wait() with a limit: a wait that would hang (a SIGKILL escalation gone missing) fails the
// case, and the child is killed so that the test program can go on.
::testing::AssertionResult waits_within(posix::PosixChildProcess& child,
                                        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto done = std::async(std::launch::async, [&child] { child.wait(); });
    if (done.wait_for(limit) == std::future_status::ready)
        return ::testing::AssertionSuccess();
    kill(child.pid(), SIGKILL);
    done.wait();
    return ::testing::AssertionFailure() << "wait() had not returned after " << limit.count() << " ms";
}

// The mask and dispositions of this thread for a while: what a program around the shell set.
class SignalState {
public:
    SignalState() {
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR2);
        pthread_sigmask(SIG_BLOCK, &block, &m_mask);
        m_pipe = signal(SIGPIPE, SIG_IGN);
        m_usr1 = signal(SIGUSR1, SIG_IGN);
    }
    ~SignalState() {
        signal(SIGPIPE, m_pipe);
        signal(SIGUSR1, m_usr1);
        pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
    }

private:
    sigset_t m_mask;
    sighandler_t m_pipe, m_usr1;
};

std::string status_field(const std::string& status, std::string_view name) {
    auto at = status.find(std::string(name) + ":\t");
    if (at == std::string::npos)
        return {};
    at += name.size() + 2;
    return status.substr(at, status.find('\n', at) - at);
}

TEST(PosixSpawn, the_child_starts_with_default_signals_and_nothing_blocked) {
    TempDir dir;
    SignalState ignoring_pipe_and_blocking;
    // exec keeps ignored dispositions and the mask; only the spawn attributes reset them.
    auto child =
        posix::spawn_process({"/bin/sh", {"-c", "exec cat /proc/self/status > status"}, dir.path().string()});
    ASSERT_TRUE(child) << child.error().message;
    ASSERT_TRUE(waits_within(*child.value()));
    const std::string status = read_all(dir.path() / "status");
    // Signals 32 and 33 belong to the C library's threads, which sets them itself.
    const unsigned long long libc_own = (1ULL << 31) | (1ULL << 32);
    const auto mask = [&](std::string_view name) {
        return std::stoull(status_field(status, name), nullptr, 16);
    };
    EXPECT_EQ(mask("SigIgn") & ~libc_own, 0u) << status_field(status, "SigIgn");
    EXPECT_EQ(mask("SigBlk") & ~libc_own, 0u) << status_field(status, "SigBlk");
}

TEST(PosixSpawn, a_child_dies_of_sigpipe_when_its_reader_goes_away) {
    SignalState ignoring_pipe_and_blocking;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);                  // nobody will read
    ASSERT_EQ(dup2(fds[1], 9), 9);  // sh redirects single-digit descriptors only
    close(fds[1]);
    auto child = posix::spawn_process({"/bin/sh", {"-c", "exec yes >&9"}, "/"});
    close(9);
    ASSERT_TRUE(child) << child.error().message;
    ASSERT_TRUE(waits_within(*child.value()));
    ASSERT_TRUE(child.value()->status());
    EXPECT_TRUE(WIFSIGNALED(*child.value()->status()));
    EXPECT_EQ(WTERMSIG(*child.value()->status()), SIGPIPE);
}

TEST(PosixSpawn, runs_the_program_in_the_working_dir_with_the_arguments) {
    TempDir dir;
    auto child =
        posix::spawn_process({"/bin/sh",
                              {"-c", "pwd > out.txt; for a in \"$@\"; do echo \"[$a]\" >> out.txt; done",
                               "sh", "-m", "main:app", "two words"},
                              dir.path().string()});
    ASSERT_TRUE(child) << child.error().message;
    ASSERT_TRUE(waits_within(*child.value()));
    ASSERT_TRUE(child.value()->status());
    EXPECT_TRUE(WIFEXITED(*child.value()->status()));
    EXPECT_EQ(WEXITSTATUS(*child.value()->status()), 0);
    EXPECT_EQ(read_all(dir.path() / "out.txt"),
              fs::canonical(dir.path()).string() + "\n[-m]\n[main:app]\n[two words]\n");
}

TEST(PosixSpawn, failures_come_back_as_errors_with_the_system_text) {
    TempDir dir;
    auto missing_program =
        posix::spawn_process({(dir.path() / "no-such-python").string(), {}, dir.path().string()});
    ASSERT_FALSE(missing_program);
    EXPECT_EQ(missing_program.error().code, ENOENT);
    EXPECT_EQ(missing_program.error().message, "No such file or directory (os error 2)");

    auto missing_dir = posix::spawn_process({"/bin/sh", {"-c", "true"}, (dir.path() / "gone").string()});
    ASSERT_FALSE(missing_dir);
    EXPECT_EQ(missing_dir.error().code, ENOENT);

    auto through_ops = make_posix_supervisor_ops()->spawn({"/nonexistent/python", {}, "/"});
    ASSERT_FALSE(through_ops);
    EXPECT_EQ(through_ops.error().message, "No such file or directory (os error 2)");
}

TEST(PosixChild, terminate_then_wait_ends_a_running_child) {
    auto child = posix::spawn_process({"/bin/sleep", {"30"}, "/"});
    ASSERT_TRUE(child);
    EXPECT_FALSE(child.value()->has_exited());
    child.value()->terminate();
    ASSERT_TRUE(waits_within(*child.value()));
    ASSERT_TRUE(child.value()->status());
    EXPECT_TRUE(WIFSIGNALED(*child.value()->status()));
    EXPECT_EQ(WTERMSIG(*child.value()->status()), SIGTERM);
    EXPECT_EQ(child.value()->exit_status(), (ChildExit{ChildExit::Kind::Signal, SIGTERM}));
}

TEST(PosixChild, a_child_ignoring_sigterm_is_killed_after_the_grace) {
    auto child = posix::spawn_process({"/bin/sh", {"-c", "trap '' TERM; while :; do sleep 0.05; done"}, "/"});
    ASSERT_TRUE(child);
    child.value()->set_term_grace(std::chrono::milliseconds(200));
    ASSERT_TRUE(comes_to_ignore_sigterm(child.value()->pid())) << "the shell never set its trap";
    child.value()->terminate();
    ASSERT_TRUE(waits_within(*child.value()));
    ASSERT_TRUE(child.value()->status());
    EXPECT_TRUE(WIFSIGNALED(*child.value()->status()));
    EXPECT_EQ(WTERMSIG(*child.value()->status()), SIGKILL);
}

TEST(PosixChild, a_child_that_already_ended_counts_as_terminated) {
    auto child = posix::spawn_process({"/bin/sh", {"-c", "exit 3"}, "/"});
    ASSERT_TRUE(child);
    while (!has_ended(child.value()->pid()))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(child.value()->exit_status(), (ChildExit{ChildExit::Kind::Code, 3}));
    child.value()->terminate();
    ASSERT_TRUE(waits_within(*child.value()));
    ASSERT_TRUE(child.value()->status());
    EXPECT_TRUE(WIFEXITED(*child.value()->status())) << "it was reaped, not killed";
    EXPECT_EQ(WEXITSTATUS(*child.value()->status()), 3);
}

TEST(PosixChild, dropping_the_record_never_kills) {
    pid_t pid = -1;
    {
        auto child = posix::spawn_process({"/bin/sleep", {"30"}, "/"});
        ASSERT_TRUE(child);
        pid = child.value()->pid();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(kill(pid, 0), 0);
    EXPECT_FALSE(has_ended(pid));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Runs the default main context until `done` holds; false when 10 s passed first, so a watch
// that never reports fails the case instead of hanging it.
bool main_loop_until(const std::function<bool()>& done) {
    bool out_of_time = false;
    const guint limit = g_timeout_add_seconds(
        10,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &out_of_time);
    while (!done() && !out_of_time)
        g_main_context_iteration(nullptr, TRUE);
    if (!out_of_time)
        g_source_remove(limit);
    return done();
}

void run_pending_sources() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Whether `pid` is still a child of this process to be reaped.
bool still_our_child(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

struct WatchCase {
    std::string_view name;
    posix::ExitWatch watch;
    SpawnOptions program;
    bool killed;  // by a signal from outside, after the watch began
    ChildExit told;
    friend void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.name; }
};

class PosixChildWatch : public ::testing::TestWithParam<WatchCase> {};

TEST_P(PosixChildWatch, a_child_that_ends_by_itself_is_told_from_the_main_loop_and_reaped_there) {
    auto spawned = posix::spawn_process(GetParam().program);
    ASSERT_TRUE(spawned) << spawned.error().message;
    posix::PosixChildProcess& child = *spawned.value();
    child.set_exit_watch(GetParam().watch);
    const pid_t pid = child.pid();
    int calls = 0;
    bool unreaped_when_told = false;
    std::optional<ChildExit> told;
    child.watch_exit([&] {
        ++calls;
        unreaped_when_told = still_our_child(pid);
        told = child.exit_status();
    });
    if (GetParam().killed)
        kill(pid, SIGKILL);

    ASSERT_TRUE(main_loop_until([&] { return calls > 0; })) << "the end was not told";
    EXPECT_TRUE(unreaped_when_told) << "the pid stays ours until the record reaps it";
    EXPECT_EQ(told, GetParam().told);
    EXPECT_FALSE(still_our_child(pid)) << "no zombie is left";

    // The exit afterwards has nothing to signal or wait for.
    child.terminate();
    ASSERT_TRUE(waits_within(child));
    EXPECT_EQ(child.exit_status(), GetParam().told);
    run_pending_sources();
    EXPECT_EQ(calls, 1);
}

const SpawnOptions kSleeps{"/bin/sleep", {"30"}, "/"};
const SpawnOptions kExits3{"/bin/sh", {"-c", "exit 3"}, "/"};

INSTANTIATE_TEST_SUITE_P(
    Cases, PosixChildWatch,
    ::testing::Values(
        WatchCase{"pidfd_killed", posix::ExitWatch::Pidfd, kSleeps, true, {ChildExit::Kind::Signal, SIGKILL}},
        WatchCase{"pidfd_exit_code", posix::ExitWatch::Pidfd, kExits3, false, {ChildExit::Kind::Code, 3}},
        WatchCase{"poll_killed", posix::ExitWatch::Poll, kSleeps, true, {ChildExit::Kind::Signal, SIGKILL}},
        WatchCase{"poll_exit_code", posix::ExitWatch::Poll, kExits3, false, {ChildExit::Kind::Code, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PosixChildWatch, a_child_stopped_or_dropped_first_is_never_told) {
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped by the exit" : "record dropped");
        bool told = false;
        pid_t pid = -1;
        {
            auto child = posix::spawn_process(kSleeps);
            ASSERT_TRUE(child);
            pid = child.value()->pid();
            child.value()->watch_exit([&] { told = true; });
            if (stopped) {
                child.value()->terminate();
                ASSERT_TRUE(waits_within(*child.value()));
            }
        }
        if (!stopped) {
            kill(pid, SIGKILL);
            siginfo_t info{};
            waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);  // ended, not reaped
        }
        // A pidfd still watched would be readable by now.
        run_pending_sources();
        EXPECT_FALSE(told);
        if (!stopped)
            waitpid(pid, nullptr, 0);
    }
}

TEST(PosixProbe, connects_to_a_listening_port_only) {
    int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(server, 4), 0);
    socklen_t len = sizeof addr;
    getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
    const unsigned short port = ntohs(addr.sin_port);

    auto ops = posix::make_posix_supervisor_ops({"127.0.0.1", port, 1, 2});
    EXPECT_TRUE(ops->probe());
    close(server);
    EXPECT_FALSE(ops->probe());
    EXPECT_FALSE(posix::probe_tcp("not an address", port));
}

TEST(PosixOps, path_exists_for_any_entry) {
    TempDir dir;
    std::ofstream(dir.path() / "file") << "x";
    auto ops = make_posix_supervisor_ops();
    EXPECT_TRUE(ops->path_exists(dir.path().string()));
    EXPECT_TRUE(ops->path_exists((dir.path() / "file").string()));
    EXPECT_FALSE(ops->path_exists((dir.path() / "missing").string()));
}

TEST(PosixWriteLine, writes_the_line_with_a_newline_in_one_piece) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    auto ops = posix::make_posix_supervisor_ops({"127.0.0.1", 7001, fds[1], fds[1]});
    ops->out_line("[plo] 已停止后端");
    ops->err_line("second");
    close(fds[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    EXPECT_EQ(got, "[plo] 已停止后端\nsecond\n");
}

TEST(PosixWriteLine, a_closed_or_missing_stream_counts_as_done) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);  // nobody reads: the write gets EPIPE, and SIGPIPE must not kill us
    posix::write_line(fds[1], "into a broken pipe");
    close(fds[1]);

    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "no SIGPIPE left behind";

    posix::write_line(fds[1], "into a closed descriptor");  // EBADF
    posix::write_line(-1, "into no descriptor");
}

}  // namespace
}  // namespace orvane
