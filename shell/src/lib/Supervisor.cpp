#include "lib/Supervisor.h"

#include <string>
#include <utility>

#ifndef ORVANE_BACKEND_DIR
#error "ORVANE_BACKEND_DIR must be defined by the build"
#endif
#ifndef ORVANE_PYTHON_EXE
#error "ORVANE_PYTHON_EXE must be defined by the build"
#endif

namespace orvane {

namespace {
constexpr std::string_view kAlreadyRunning = "[plo] 检测到 7001 已有后端在运行，跳过启动";
constexpr std::string_view kLaunchFailed = "[plo] 启动后端失败: ";
constexpr std::string_view kDirMissing = "后端目录不存在: ";
constexpr std::string_view kPythonMissing = "Python 环境不存在: ";
constexpr std::string_view kLaunched = "[plo] 已拉起后端进程 (uvicorn :7001)";
constexpr std::string_view kReady = "[plo] 后端就绪 (uvicorn :7001)";
constexpr std::string_view kNotReady = "[plo] 警告：等待 10 秒后后端仍未就绪，可能启动失败，请查看后端日志";
constexpr std::string_view kStopped = "[plo] 已停止后端";
constexpr std::string_view kEndedEarly = "[plo] 后端进程在启动期间已退出";
constexpr std::string_view kEnded = "[plo] 后端进程已退出";
constexpr std::string_view kSeeLog = "，请查看后端日志";

std::string concat(std::string_view a, std::string_view b) {
    std::string s;
    s.reserve(a.size() + b.size());
    s.append(a);
    s.append(b);
    return s;
}

std::string exit_line(std::string_view head, const ChildExit& exit) {
    std::string line(head);
    switch (exit.kind) {
        case ChildExit::Kind::Code:
            line += "（退出码 " + std::to_string(exit.number) + "）";
            break;
        case ChildExit::Kind::Signal:
            line += "（被信号 " + std::to_string(exit.number) + " 终止）";
            break;
        case ChildExit::Kind::Unknown:
            break;
    }
    line += kSeeLog;
    return line;
}
}  // namespace

ChildProcess::~ChildProcess() = default;
SupervisorOps::~SupervisorOps() = default;

BackendSettings default_backend_settings() {
    return BackendSettings{ORVANE_BACKEND_DIR, ORVANE_PYTHON_EXE};
}

std::string early_exit_line(const ChildExit& exit) {
    return exit_line(kEndedEarly, exit);
}

std::string ended_line(const ChildExit& exit) {
    return exit_line(kEnded, exit);
}

namespace {

// The child ended by itself after the start-up: reap it now (the pid stays ours until then) and
// say how it ended. The record stays, reaped, so the exit neither signals nor waits for it.
void report_end(BackendProcess& backend, SupervisorOps& ops) {
    std::optional<ChildExit> exit;
    {
        std::lock_guard lock(backend.mutex);
        if (backend.child)
            exit = backend.child->exit_status();
    }
    if (exit)
        ops.err_line(ended_line(*exit));
}

// Until the port opens (true) or the deadline passes (true: the child may still be starting), or
// the child ends (false: it is reaped, and the line says so).
bool wait_until_ready(ChildProcess& child, SupervisorOps& ops) {
    // A child that has ended cannot open the port any more: waiting on would only hold the
    // window blank until the deadline, and the time-out line would say something false. It stays
    // stored; the exit still stops (reaps) it.
    const auto deadline = ops.now() + kReadyTimeout;
    for (;;) {
        if (ops.now() >= deadline) {
            if (const auto exit = child.exit_status()) {
                ops.err_line(early_exit_line(*exit));
                return false;
            }
            ops.err_line(kNotReady);
            return true;
        }
        if (ops.probe()) {
            ops.out_line(kReady);
            return true;
        }
        if (auto exit = child.exit_status()) {
            ops.err_line(early_exit_line(*exit));
            return false;
        }
        ops.sleep(kProbePause);
    }
}

}  // namespace

void ensure_backend(BackendProcess& backend, SupervisorOps& ops, const BackendSettings& settings) {
    if (ops.probe()) {
        ops.out_line(kAlreadyRunning);
        return;
    }

    std::string cause;
    std::unique_ptr<ChildProcess> child;
    if (!ops.path_exists(settings.backend_dir)) {
        cause = concat(kDirMissing, settings.backend_dir);
    } else if (!ops.path_exists(settings.python_exe)) {
        cause = concat(kPythonMissing, settings.python_exe);
    } else {
        auto spawned = ops.spawn(SpawnOptions{settings.python_exe, backend_args(), settings.backend_dir});
        if (spawned)
            child = std::move(spawned.value());
        else
            cause = spawned.error().message;
    }
    if (!child) {
        ops.err_line(concat(kLaunchFailed, cause));
        return;
    }

    ChildProcess* launched = child.get();
    {
        std::lock_guard lock(backend.mutex);
        backend.child = std::move(child);  // a previous record would only release its handles
    }
    ops.out_line(kLaunched);

    if (wait_until_ready(*launched, ops))
        launched->watch_exit([&backend, &ops] { report_end(backend, ops); });
}

void stop_backend(std::unique_ptr<ChildProcess>& slot) {
    std::unique_ptr<ChildProcess> child = std::exchange(slot, nullptr);
    if (!child)
        return;
    child->terminate();
    child->wait();
}

void on_exit_event(BackendProcess& backend, SupervisorOps& ops) {
    std::lock_guard lock(backend.mutex);
    stop_backend(backend.child);
    ops.out_line(kStopped);
}

}  // namespace orvane
