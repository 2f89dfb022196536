#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/Result.h"
#include "lib/StateRegistry.h"

namespace orvane {

inline constexpr std::string_view kBackendHost = "127.0.0.1";
inline constexpr unsigned short kBackendPort = 7001;
inline constexpr std::chrono::seconds kReadyTimeout{10};
inline constexpr std::chrono::milliseconds kProbePause{500};
// Arguments after the interpreter, in this order.
inline const std::vector<std::string>& backend_args() {
    static const std::vector<std::string> args{"-m",        "uvicorn", "main:app", "--host",
                                               "127.0.0.1", "--port",  "7001"};
    return args;
}

struct SpawnOptions {
    std::string program;
    std::vector<std::string> args;  // without argv[0]
    std::string working_dir;
};

// How a child ended: its exit code, the signal that ended it, or nothing known (reaped elsewhere).
struct ChildExit {
    enum class Kind { Code, Signal, Unknown };
    Kind kind = Kind::Unknown;
    int number = 0;
    bool operator==(const ChildExit&) const = default;
};

// A launched process. Dropping the record releases its handles but never ends the process.
class ChildProcess {
public:
    virtual ~ChildProcess();
    virtual void terminate() = 0;  // a process already gone counts as terminated
    virtual void wait() = 0;       // until it has ended
    // How it ended, once it has ended by itself; never blocks. Once set, terminate() has nothing to do.
    virtual std::optional<ChildExit> exit_status() = 0;
    bool has_exited() { return exit_status().has_value(); }
    // Calls `on_exit` once, from the main loop, when the process has ended by itself; it is still
    // unreaped then, and exit_status() reaps it. A process reaped by exit_status() or wait() first,
    // or a record dropped first, never calls back.
    virtual void watch_exit(std::function<void()> on_exit) = 0;
};

// Everything the supervisor needs from the system, so its logic runs against a fake.
class SupervisorOps {
public:
    virtual ~SupervisorOps();
    virtual bool probe() = 0;  // one TCP connect to 127.0.0.1:7001, closed at once
    virtual bool path_exists(const std::string& path) = 0;
    virtual Result<std::unique_ptr<ChildProcess>> spawn(const SpawnOptions& options) = 0;
    virtual std::chrono::steady_clock::time_point now() = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
    virtual void out_line(std::string_view line) = 0;  // standard output, "\n" added
    virtual void err_line(std::string_view line) = 0;  // standard error, "\n" added
};

// The shell's one managed record: the backend child it launched, if any.
struct BackendProcess {
    std::mutex mutex;
    std::unique_ptr<ChildProcess> child;
};

template <>
struct state_type_name<BackendProcess> {
    static std::string value() { return "orvane::BackendProcess"; }
};

struct BackendSettings {
    std::string backend_dir;
    std::string python_exe;
};

// The compiled-in ORVANE_BACKEND_DIR and ORVANE_PYTHON_EXE.
BackendSettings default_backend_settings();

// The line for a child that ended before its port opened.
std::string early_exit_line(const ChildExit& exit);
// The line for a child that ended by itself after the start-up.
std::string ended_line(const ChildExit& exit);

// The setup hook: probe, launch if nothing listens, wait for readiness, then watch the child for
// its end (one line then; no restart). Never fails. `backend` and `ops` outlive the child's watch:
// the exit drops the child, and the watch with it.
void ensure_backend(BackendProcess& backend, SupervisorOps& ops, const BackendSettings& settings);
// The run-event hook's exit branch: stop what we launched, write the last line.
void on_exit_event(BackendProcess& backend, SupervisorOps& ops);
// Takes the child out of the slot; if there was one, terminates and waits for it.
void stop_backend(std::unique_ptr<ChildProcess>& slot);

// The real system layer (src/platform/posix/).
std::unique_ptr<SupervisorOps> make_posix_supervisor_ops();

}  // namespace orvane
