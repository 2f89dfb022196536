#include "app/Run.h"

#include <csignal>
#include <memory>
#include <string_view>

#include "app/Application.h"
#include "app/Fatal.h"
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
}

}  // namespace

void run(int argc, char** argv) {
    // A log line to a closed pipe must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    const BuildVariant variant = build_variant();
    LaunchOptions options;
    options.automation = has_automation_flag(argc, argv);
    options.report_load_finished = variant.report_load_finished;
    options.test_hooks = variant.test_hooks;
    options.webkit_runtime_dir = variant.webkit_runtime_dir;

    Builder builder;
    if (auto managed = builder.manage(std::make_unique<BackendProcess>()); !managed)
        fatal(managed.error().message);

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
