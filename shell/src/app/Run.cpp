#include "app/Run.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "app/Application.h"
#include "app/Fatal.h"
#include "app/GraphicsProbe.h"
#include "app/MediaCapture.h"
#include "app/Profile.h"
#include "app/Variant.h"
#include "lib/Context.h"
#include "lib/EmbeddedAssets.h"
#include "lib/SingleInstance.h"
#include "lib/Supervisor.h"
#include "platform/posix/ProfileClaim.h"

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

// How long a later start waits for the running program to answer: longer than that one's own
// start takes, whose loop answers only once the backend's readiness wait is over.
constexpr std::chrono::seconds kRunningProgramPatience{30};

// One program per profile, settled before anything touches the profile or starts a backend: a
// later start hands its launch to the running program, which brings its window forward, and
// ends here with 0, having made no window and started or stopped nothing.
std::shared_ptr<posix::InstanceServer> claim_profile_or_hand_over() {
    const std::string folder = profile_dirs(compiled_app_config().identifier).data_dir;
    auto claim = posix::claim_profile(folder, usable_startup_id(std::getenv("DESKTOP_STARTUP_ID")),
                                      kRunningProgramPatience);
    if (!claim)
        fatal(claim.error().message);
    if (claim.value().outcome == posix::ProfileClaim::Outcome::HandedOver) {
        std::fflush(nullptr);
        ::_exit(0);
    }
    if (!claim.value().warning.empty()) {
        const std::string line = claim.value().warning + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
    return std::move(claim.value().server);  // null when unguarded
}

// The running program's answer to a later start: its window forward, with the focus.
void serve_later_starts(Application& app, posix::InstanceServer& instance, RunEvent event) {
    if (event == RunEvent::Ready) {
        instance.serve([&app](const std::string& startup_id) {
            MainWindow* window = app.window("main");
            if (!window)
                return false;
            window->present(startup_id);
            return true;
        });
    } else if (event == RunEvent::ExitRequested) {
        instance.stop_listening();
    }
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
    std::shared_ptr<posix::InstanceServer> instance = claim_profile_or_hand_over();
    // Before any thread: it may set the web processes' environment.
    provide_video_flip_element();
    // A log line to a closed pipe must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // Before any thread: it may set the web processes' environment.
    prepare_compositing();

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

    Application::run(app.release_value(), [ops, instance](Application& application, RunEvent event) {
        if (instance)
            serve_later_starts(application, *instance, event);
        on_run_event(application, event, *ops);
    });
}

}  // namespace orvane::app
