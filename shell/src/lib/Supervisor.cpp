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
constexpr std::string_view kSeeLog = "，请查看后端日志";

std::string concat(std::string_view a, std::string_view b) {
    std::string s;
    s.reserve(a.size() + b.size());
    s.append(a);
    s.append(b);
    return s;
}
}  // namespace

ChildProcess::~ChildProcess() = default;
SupervisorOps::~SupervisorOps() = default;

BackendSettings default_backend_settings() {
    return BackendSettings{ORVANE_BACKEND_DIR, ORVANE_PYTHON_EXE};
}

std::string early_exit_line(const ChildExit& exit) {
    std::string line(kEndedEarly);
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

    // A child that has ended cannot open the port any more: waiting on would only hold the
    // window blank until the deadline, and the time-out line would say something false. It stays
    // stored; the exit still stops (reaps) it.
    const auto deadline = ops.now() + kReadyTimeout;
    for (;;) {
        if (ops.now() >= deadline) {
            const auto exit = launched->exit_status();
            ops.err_line(exit ? early_exit_line(*exit) : std::string(kNotReady));
            return;
        }
        if (ops.probe()) {
            ops.out_line(kReady);
            return;
        }
        if (auto exit = launched->exit_status()) {
            ops.err_line(early_exit_line(*exit));
            return;
        }
        ops.sleep(kProbePause);
    }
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
