#include "platform/posix/PosixProcess.h"

#include <arpa/inet.h>
#include <glib-unix.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

namespace orvane::posix {

PosixChildProcess::~PosixChildProcess() {
    stop_watch();  // never kill here
}

bool PosixChildProcess::try_reap() {
    if (m_reaped)
        return true;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_status = status;
            m_reaped = true;
            break;
        }
        if (r == 0)
            return false;
        if (errno == EINTR)
            continue;
        m_reaped = true;  // ECHILD: reaped elsewhere or not our child; nothing left to wait for
        break;
    }
    stop_watch();
    return true;
}

// Ended and still a zombie (or not ours any more): nothing is reaped here.
bool PosixChildProcess::has_ended_unreaped() {
    siginfo_t info{};
    for (;;) {
        if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return info.si_pid == m_pid;
        if (errno != EINTR)
            return true;
    }
}

void PosixChildProcess::watch_exit(std::function<void()> on_exit) {
    stop_watch();
    if (m_reaped)
        return;
    m_on_exit = std::move(on_exit);
    if (m_exit_watch == ExitWatch::Pidfd) {
        // By the system call: Debian 12's C library declares its wrapper without C linkage.
        m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    }
    if (m_pidfd >= 0) {
        // Readable once the process has ended; the pid stays ours until try_reap().
        m_watch = g_unix_fd_add(
            m_pidfd, G_IO_IN,
            [](int, GIOCondition, gpointer self) -> gboolean {
                static_cast<PosixChildProcess*>(self)->ended();
                return G_SOURCE_REMOVE;
            },
            this);
        return;
    }
    m_watch = g_timeout_add_seconds(
        1,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<PosixChildProcess*>(data);
            if (!self->has_ended_unreaped())
                return G_SOURCE_CONTINUE;
            self->ended();
            return G_SOURCE_REMOVE;
        },
        this);
}

// From the watch's own source, which its return value removes. The callback may reap this
// record or drop it, so nothing of it is touched afterwards.
void PosixChildProcess::ended() {
    m_watch = 0;  // its return value removes it
    std::function<void()> on_exit = std::exchange(m_on_exit, nullptr);
    stop_watch();
    try {
        if (on_exit)
            on_exit();
    } catch (...) {
        // A line that could not be made is lost; the main loop goes on.
    }
}

void PosixChildProcess::stop_watch() {
    if (m_watch) {
        g_source_remove(m_watch);
        m_watch = 0;
    }
    if (m_pidfd >= 0) {
        close(m_pidfd);
        m_pidfd = -1;
    }
    m_on_exit = nullptr;
}

std::optional<ChildExit> PosixChildProcess::exit_status() {
    if (!try_reap())
        return std::nullopt;
    if (m_status && WIFEXITED(*m_status))
        return ChildExit{ChildExit::Kind::Code, WEXITSTATUS(*m_status)};
    if (m_status && WIFSIGNALED(*m_status))
        return ChildExit{ChildExit::Kind::Signal, WTERMSIG(*m_status)};
    return ChildExit{};
}

void PosixChildProcess::terminate() {
    if (try_reap())
        return;
    m_terminating = true;
    kill(m_pid, SIGTERM);  // ESRCH: already gone, which counts as terminated
}

void PosixChildProcess::wait() {
    if (m_terminating) {
        const auto give_up = std::chrono::steady_clock::now() + m_grace;
        while (!try_reap()) {
            if (std::chrono::steady_clock::now() >= give_up) {
                kill(m_pid, SIGKILL);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    while (!m_reaped) {
        int status = 0;
        pid_t r = waitpid(m_pid, &status, 0);
        if (r == m_pid) {
            m_status = status;
            m_reaped = true;
        } else if (r < 0 && errno != EINTR) {
            m_reaped = true;
        }
    }
}

Result<std::unique_ptr<PosixChildProcess>> spawn_process(const SpawnOptions& options) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (int rc = posix_spawn_file_actions_init(&actions); rc != 0)
        return err(Error::from_errno(rc, ""));
    if (int rc = posix_spawnattr_init(&attr); rc != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return err(Error::from_errno(rc, ""));
    }

    int rc = 0;
    if (!options.working_dir.empty())
        rc = posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());
    // The child starts like any program: no blocked signals and every disposition at its
    // default. The shell ignores SIGPIPE for its own log lines; a backend that inherited that
    // would not die when its output's reader goes away. (SIGKILL and SIGSTOP are skipped.)
    sigset_t empty, defaults;
    sigemptyset(&empty);
    sigfillset(&defaults);
    if (rc == 0)
        rc = posix_spawnattr_setsigmask(&attr, &empty);
    if (rc == 0)
        rc = posix_spawnattr_setsigdefault(&attr, &defaults);
    if (rc == 0)
        rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.reserve(options.args.size() + 2);
    argv.push_back(const_cast<char*>(options.program.c_str()));
    for (const auto& a : options.args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // glibc reports a failing chdir or exec of the child as posix_spawn's own result.
    if (rc == 0)
        rc = posix_spawn(&pid, options.program.c_str(), &actions, &attr, argv.data(), environ);

    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return err(Error::from_errno(rc, ""));
    return std::make_unique<PosixChildProcess>(pid);
}

bool probe_tcp(const std::string& host, unsigned short port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1)
        return false;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (!connected && errno == EINTR) {
        // The connect goes on in the background: wait for its outcome.
        pollfd p{fd, POLLOUT, 0};
        int r;
        do {
            r = poll(&p, 1, -1);
        } while (r < 0 && errno == EINTR);
        int so_error = 0;
        socklen_t len = sizeof so_error;
        connected = r == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len) == 0 && so_error == 0;
    }
    close(fd);
    return connected;
}

void write_line(int fd, std::string_view line) {
    std::string buf;
    buf.reserve(line.size() + 1);
    buf.append(line);
    buf.push_back('\n');

    // Block SIGPIPE on this thread for the write, and swallow one we caused, so a closed
    // pipe can neither kill us nor leave a signal pending.
    sigset_t pipe_set, old_mask, pending;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_mask);
    sigemptyset(&pending);
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

    const char* p = buf.data();
    std::size_t left = buf.size();
    bool broken = false;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            broken = n < 0 && errno == EPIPE;
            break;  // EBADF, EPIPE or another failure: the line counts as written
        }
    }

    if (broken && !was_pending) {
        timespec zero{0, 0};
        while (sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

namespace {

class PosixSupervisorOps final : public SupervisorOps {
public:
    explicit PosixSupervisorOps(PosixOpsOptions options) : m_options(std::move(options)) {}

    bool probe() override { return probe_tcp(m_options.probe_host, m_options.probe_port); }
    bool path_exists(const std::string& path) override {
        struct stat st {};
        return stat(path.c_str(), &st) == 0;
    }
    Result<std::unique_ptr<ChildProcess>> spawn(const SpawnOptions& options) override {
        auto r = spawn_process(options);
        if (!r)
            return err(r.error());
        return std::unique_ptr<ChildProcess>(r.release_value());
    }
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    void sleep(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d); }
    void out_line(std::string_view line) override { write_line(m_options.out_fd, line); }
    void err_line(std::string_view line) override { write_line(m_options.err_fd, line); }

private:
    PosixOpsOptions m_options;
};

}  // namespace

std::unique_ptr<SupervisorOps> make_posix_supervisor_ops(PosixOpsOptions options) {
    return std::make_unique<PosixSupervisorOps>(std::move(options));
}

}  // namespace orvane::posix

namespace orvane {
std::unique_ptr<SupervisorOps> make_posix_supervisor_ops() {
    return posix::make_posix_supervisor_ops({});
}
}  // namespace orvane
