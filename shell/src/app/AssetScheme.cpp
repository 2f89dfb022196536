#include "app/AssetScheme.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/Fatal.h"
#include "app/GObjectPtr.h"
#include "lib/AssetServing.h"

namespace orvane::app {

namespace {

// Workers only decompress and type; WebKit is called on the main thread alone.
constexpr int kMaxWorkers = 4;

struct SchemeHandler {
    EmbeddedAssets assets;
    BridgeRoute bridge;
    GThreadPool* pool = nullptr;

    ~SchemeHandler() {
        if (pool)
            g_thread_pool_free(pool, FALSE, TRUE);  // let started jobs finish
    }
};

struct Job {
    GObjectPtr<WebKitURISchemeRequest> request;
    std::string uri;
    AssetResponse response;
};

void finish(Job& job) {
    auto& r = job.response;
    auto* body = new std::vector<unsigned char>(std::move(r.body));
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<unsigned char>*>(p); },
        body);
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes))));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(r.status), r.reason.c_str());
    if (!r.content_type.empty())
        webkit_uri_scheme_response_set_content_type(response.get(), r.content_type.c_str());
    // Pages only see Content-Type when it is an explicit header as well.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : r.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(job.request.get(), response.get());
}

// Hands a computed job to the main loop through an idle source: finishing a request from a
// worker thread can hang WebKit.
void finish_on_main_thread(std::unique_ptr<Job> job) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            finish(*static_cast<Job*>(data));
            return G_SOURCE_REMOVE;
        },
        job.release(), [](gpointer data) { delete static_cast<Job*>(data); });
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

void work(gpointer data, gpointer user_data) {
    std::unique_ptr<Job> job(static_cast<Job*>(data));
    const auto* handler = static_cast<const SchemeHandler*>(user_data);
    auto served = serve_asset_on_worker(handler->assets, job->uri);
    if (!served)
        fatal(served.error().message);  // stops the backend; never an abort on this thread
    job->response = std::move(served.value());
    finish_on_main_thread(std::move(job));
}

bool is_bridge_uri(std::string_view uri) {
    constexpr std::string_view prefix = "orvane://ipc";
    return uri.size() >= prefix.size() &&
           g_ascii_strncasecmp(uri.data(), prefix.data(), prefix.size()) == 0 &&
           (uri.size() == prefix.size() || uri[prefix.size()] == '/' || uri[prefix.size()] == '?' ||
            uri[prefix.size()] == '#');
}

// Main thread. An asset request's body is never read: WebKit crashes on some bodies (Blob,
// File), and no asset answer depends on it.
void on_request(WebKitURISchemeRequest* request, gpointer user_data) {
    auto* handler = static_cast<SchemeHandler*>(user_data);
    const char* requested = webkit_uri_scheme_request_get_uri(request);
    if (requested && handler->bridge && is_bridge_uri(requested)) {
        handler->bridge(request);
        return;
    }
    auto job = std::make_unique<Job>();
    job->request = GObjectPtr<WebKitURISchemeRequest>::ref(request);

    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!uri || !*uri || !g_utf8_validate(uri, -1, nullptr)) {
        job->response = bad_request();
        finish(*job);
        return;
    }
    job->uri = uri;
    // A failed push still queues the job; it runs once a worker is there.
    g_thread_pool_push(handler->pool, job.release(), nullptr);
}

}  // namespace

Result<void> install_asset_scheme(WebKitWebContext* context, EmbeddedAssets assets, BridgeRoute bridge) {
    auto handler = std::make_unique<SchemeHandler>();
    handler->assets = assets;
    handler->bridge = std::move(bridge);
    const int workers = std::clamp(static_cast<int>(g_get_num_processors()), 2, kMaxWorkers);
    g_autoptr(GError) error = nullptr;
    handler->pool = g_thread_pool_new(work, handler.get(), workers, FALSE, &error);
    if (!handler->pool)
        return Error::from_message(std::string("cannot start the asset workers: ") + error->message);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kLocalScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kLocalScheme);
    webkit_web_context_register_uri_scheme(context, kLocalScheme, on_request, handler.release(),
                                           [](gpointer p) { delete static_cast<SchemeHandler*>(p); });
    return ok();
}

}  // namespace orvane::app
