#include "app/Run.h"

#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "app/Application.h"
#include "app/Fatal.h"
#include "app/MediaCapture.h"
#include "app/Variant.h"
#include "lib/Context.h"
#include "lib/EmbeddedAssets.h"
#include "lib/Supervisor.h"

namespace orvane::app {

namespace {

// The flag WebKitWebDriver's capabilities pass when a session launches the program.
constexpr std::string_view kAutomationFlag = "--automation";

bool has_automation_flag(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && kAutomationFlag == argv[i])
            return true;
    return false;
}

void on_run_event(Application& app, RunEvent event, SupervisorOps& ops) {
    if (event != RunEvent::Exit)
        return;
    if (auto* backend = app.state().try_get<BackendProcess>())
        on_exit_event(*backend, ops);
    set_fatal_cleanup(nullptr);  // the record goes with the application's clean-up
}

// The fatal road's clean-up: stop the backend we launched, as the exit would. The record's
// lock is only ever held for a moment on the main thread; a fatal failure inside it (or one
// racing it from a worker) gives up after a short while rather than deadlock.
void stop_backend_on_fatal(BackendProcess& backend) {
    using namespace std::chrono_literals;
    const auto give_up = std::chrono::steady_clock::now() + 200ms;
    while (!backend.mutex.try_lock()) {
        if (std::chrono::steady_clock::now() >= give_up)
            return;
        std::this_thread::sleep_for(1ms);
    }
    std::lock_guard lock(backend.mutex, std::adopt_lock);
    stop_backend(backend.child);
}

}  // namespace

void run(int argc, char** argv) {
    // First, while the program has one thread: the check forks.
    provide_video_flip_element();
    // A log line to a closed pipe must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    const BuildVariant variant = build_variant();
    LaunchOptions options;
    options.automation = has_automation_flag(argc, argv);
    options.report_load_finished = variant.report_load_finished;
    options.test_hooks = variant.test_hooks;
    options.webkit_runtime_dir = variant.webkit_runtime_dir;

    auto made = Builder::create();
    if (!made)
        fatal(made.error().message);
    Builder builder = made.release_value();
    auto record = std::make_unique<BackendProcess>();
    BackendProcess* backend_record = record.get();
    if (auto managed = builder.manage(std::move(record)); !managed)
        fatal(managed.error().message);
    set_fatal_cleanup([backend_record] { stop_backend_on_fatal(*backend_record); });

    std::shared_ptr<SupervisorOps> ops = make_posix_supervisor_ops();
    builder.setup([ops, settings = variant.backend](Application& app) -> Result<void> {
        if (auto* backend = app.state().try_get<BackendProcess>())
            ensure_backend(*backend, *ops, settings);
        return ok();
    });

    auto context = build_context_on_thread(interface_assets());
    if (!context)
        fatal(context.error().message);

    auto app = std::move(builder).build(context.release_value(), options);
    if (!app)
        fatal("failed to build the application: " + app.error().message);

    Application::run(app.release_value(), [ops](Application& application, RunEvent event) {
        on_run_event(application, event, *ops);
    });
}

}  // namespace orvane::app
