#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/Result.h"
#include "lib/Supervisor.h"

namespace orvane::posix {

// How watch_exit learns that the child ended, without reaping it: a pidfd that the main loop
// polls, or (where the kernel refuses pidfds) a look once a second.
enum class ExitWatch { Pidfd, Poll };

// A child started by spawn_process. Holds only the pid: dropping it kills nothing. It is reaped
// only by its own calls, so the pid cannot go to another process while this record may signal it.
class PosixChildProcess final : public ChildProcess {
public:
    explicit PosixChildProcess(pid_t pid) : m_pid(pid) {}
    ~PosixChildProcess() override;

    // SIGTERM, so the backend can shut down cleanly; wait() escalates to SIGKILL.
    void terminate() override;
    // waitpid until the child has ended. After terminate(), waits at most kTermGrace
    // before sending SIGKILL, so the exit cannot hang on a child that ignores SIGTERM.
    void wait() override;
    std::optional<ChildExit> exit_status() override;
    // On the default main context.
    void watch_exit(std::function<void()> on_exit) override;

    pid_t pid() const { return m_pid; }
    // The raw waitpid status once reaped.
    std::optional<int> status() const { return m_status; }

    static constexpr std::chrono::milliseconds kTermGrace{3000};
    void set_term_grace(std::chrono::milliseconds grace) { m_grace = grace; }
    void set_exit_watch(ExitWatch how) { m_exit_watch = how; }

private:
    bool try_reap();  // true once the child is reaped (or not ours)
    bool has_ended_unreaped();
    void ended();  // the watch saw it end: calls back once
    void stop_watch();
    pid_t m_pid;
    std::chrono::milliseconds m_grace = kTermGrace;
    bool m_terminating = false;
    bool m_reaped = false;
    std::optional<int> m_status;
    ExitWatch m_exit_watch = ExitWatch::Pidfd;
    std::function<void()> m_on_exit;
    unsigned m_watch = 0;  // the main loop's source
    int m_pidfd = -1;
};

// posix_spawn of program + args in working_dir, environment and stdio inherited; every signal
// at its default and none blocked, whatever the shell set for itself. A failing chdir or exec comes back as
// the error: "<description> (os error N)".
Result<std::unique_ptr<PosixChildProcess>> spawn_process(const SpawnOptions& options);

// One blocking TCP connect to host:port, closed at once.
bool probe_tcp(const std::string& host, unsigned short port);

// One write(2) of line + "\n". A missing or closed stream counts as done; never raises SIGPIPE.
void write_line(int fd, std::string_view line);

struct PosixOpsOptions {
    std::string probe_host = "127.0.0.1";
    unsigned short probe_port = 7001;
    int out_fd = 1;
    int err_fd = 2;
};

std::unique_ptr<SupervisorOps> make_posix_supervisor_ops(PosixOpsOptions options);

}  // namespace orvane::posix
