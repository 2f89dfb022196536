/*
 * Builds the application context from the compiled-in configuration, package record, window icon
 * and a new access authority on a dedicated thread. build_context_on_thread hands
 * context_thread_body to run_context_thread, which starts a pthread on thread_main with the chosen
 * stack size, joins it at once and turns a missing result into an error carrying the caught
 * exception's text.
 */
#include "lib/Context.h"

#include <utility>

#include <pthread.h>

#include <exception>
#include <memory>
#include <optional>

namespace orvane {

std::string Version::text() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

const WindowConfig* AppConfig::window(std::string_view label) const {
    for (const auto& w : windows)
        if (w.label == label)
            return &w;
    return nullptr;
}

AppContext build_generated_context(EmbeddedAssets assets) {
    // In this order: configuration, package record, manifests and grants (the authority), then
    // the context from all members.
    AppConfig config = compiled_app_config();
    PackageInfo package = compiled_package_info();
    access::AccessAuthority authority = access::AccessAuthority::create();
    return AppContext{std::move(config),    std::move(package),
                      std::nullopt,         compiled_default_window_icon(),
                      std::move(authority), assets};
}

AppContext context_thread_body(EmbeddedAssets assets) {
    return build_generated_context(assets);
}

Result<AppContext> build_context_on_thread(EmbeddedAssets assets) {
    return detail::run_context_thread([assets] { return context_thread_body(assets); },
                                      kContextThreadStackSize);
}

namespace detail {

namespace {

struct ThreadJob {
    std::function<AppContext()> body;
    std::optional<AppContext> result;
    std::string failure;
};

void* thread_main(void* arg) {
    auto* job = static_cast<ThreadJob*>(arg);
    pthread_setname_np(pthread_self(), "app-context");
    try {
        // Every exception is caught, since one leaving a thread's start function ends the program;
        // result then stays empty and failure holds the text.
        job->result.emplace(job->body());
    } catch (const std::exception& e) {
        job->failure = e.what();
    } catch (...) {
        job->failure = "unknown exception";
    }
    return nullptr;
}

}  // namespace

Result<AppContext> run_context_thread(std::function<AppContext()> body, std::size_t stack_size) {
    // job lives on this stack; the thread may use its address only because it is joined before
    // this function returns.
    ThreadJob job{std::move(body), std::nullopt, {}};

    pthread_attr_t attr;
    // pthread functions return the error number instead of setting errno, so rc goes to
    // from_errno.
    if (int rc = pthread_attr_init(&attr); rc != 0)
        return err(Error::from_errno(rc, "unable to create thread with 8MiB stack"));
    int rc = pthread_attr_setstacksize(&attr, stack_size);
    pthread_t thread{};
    if (rc == 0)
        rc = pthread_create(&thread, &attr, &thread_main, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return err(Error::from_errno(rc, "unable to create thread with 8MiB stack"));
    pthread_join(thread, nullptr);

    // An empty result means the body threw; the error carries code 0 and the caught text.
    if (!job.result)
        return err(Error{0, "the generated application context failed during its creation: " + job.failure});
    return std::move(*job.result);
}

}  // namespace detail

}  // namespace orvane
