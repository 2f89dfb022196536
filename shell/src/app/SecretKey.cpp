/*
 * Keeps a 32-byte wrapping key in the desktop's Secret Service and offers it to the interface's
 * top frame. get_or_create_wrapping_key runs lookup_or_store on a worker thread bounded by a
 * timeout. lookup_or_store returns the stored key, refuses to replace an item that exists but
 * cannot be read, and otherwise generates, stores and returns a new one. add_wrapping_key_script
 * gets the key once per process and adds the document-start script from wrapping_key_script,
 * limited to the local origin.
 */
#include "app/SecretKey.h"

#include <libsecret/secret.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "lib/Random.h"

namespace orvane::app {

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr const char* kPurposeAttribute = "purpose";
constexpr const char* kPurpose = "storage-wrapping-key";
constexpr const char* kLabel = "Orvane AI 管理 storage key";
// Long enough for the keyring daemon to be started on demand; a prompt nobody answers must not
// keep the window from opening.
constexpr std::chrono::milliseconds kTimeout{10000};

// One string attribute, ended by a null-named entry; static so every call gets the same valid
// pointer.
const SecretSchema* schema() {
    static const SecretSchema value = {
        "com.velmor.orvane-ai",
        SECRET_SCHEMA_NONE,
        {{kPurposeAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &value;
}

// Takes ownership of the error: its message and code are copied before it is freed.
Error from_gerror(GError* error, const char* what) {
    Error e = Error::from_message(std::string(what) + ": " + error->message, error->code);
    g_error_free(error);
    return e;
}

// Only base64 characters are accepted, which also keeps the text harmless when spliced into the
// script's string literal, and the decoded length must be 32. For example, 44 characters ending in
// one '=' decode to 32 bytes. The decoded bytes are wiped before being freed.
bool is_key_text(const char* text) {
    if (!text)
        return false;
    for (const char* c = text; *c; ++c)
        if (!g_ascii_isalnum(*c) && *c != '+' && *c != '/' && *c != '=')
            return false;
    gsize length = 0;
    guchar* bytes = g_base64_decode(text, &length);
    if (bytes)
        memset(bytes, 0, length);
    g_free(bytes);
    return length == kKeyBytes;
}

// GLib would start a bus of its own (dbus-launch) where none is configured; that is no desktop's
// keyring, so it is not asked.
bool session_bus_configured() {
    // Either an explicit bus address or the per-user socket in the runtime folder counts as
    // configured.
    if (const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    g_autofree char* socket = g_build_filename(g_get_user_runtime_dir(), "bus", nullptr);
    return g_file_test(socket, G_FILE_TEST_EXISTS);
}

Result<std::string> lookup_or_store(GCancellable* cancellable) {
    GError* error = nullptr;
    gchar* found =
        secret_password_lookup_sync(schema(), cancellable, &error, kPurposeAttribute, kPurpose, nullptr);
    // A failed lookup stops here rather than going on to make a new key.
    if (error)
        return from_gerror(error, "cannot read the storage key from the Secret Service");
    if (found) {
        const bool valid = is_key_text(found);
        // The key is copied before the Secret Service's buffer is freed.
        std::string key = valid ? found : "";
        secret_password_free(found);
        if (!valid)
            return Error::from_message("the Secret Service holds a storage key of the wrong form");
        return key;
    }

    // An item that is there but could not be read (a keyring left locked) is never replaced: a new key
    // would make every secret wrapped by the old one unreadable for good.
    GList* existing = secret_password_search_sync(schema(), SECRET_SEARCH_ALL, cancellable, &error,
                                                  kPurposeAttribute, kPurpose, nullptr);
    if (error)
        return from_gerror(error, "cannot search the Secret Service for the storage key");
    // Lookup returned nothing, so any item this search still finds is one that exists but could
    // not be read.
    const bool locked_away = existing != nullptr;
    g_list_free_full(existing, g_object_unref);
    if (locked_away)
        return Error::from_message("the storage key is in a keyring that stays locked");

    std::array<unsigned char, kKeyBytes> bytes{};
    if (auto filled = fill_secure_random(bytes); !filled)
        return filled.error();
    g_autofree gchar* encoded = g_base64_encode(bytes.data(), bytes.size());
    // The raw bytes are wiped once encoded; the encoded text stays until g_autofree frees it.
    bytes.fill(0);
    if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, kLabel, encoded, cancellable, &error,
                                    kPurposeAttribute, kPurpose, nullptr))
        return from_gerror(error, "cannot store the storage key in the Secret Service");
    // The returned text is the one just stored, 44 base64 characters.
    return std::string(encoded);
}

// Shared by caller and worker through shared_ptr, so whichever ends last frees it; the cancellable
// lives exactly as long as this record.
struct Pending {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result<std::string>> result;
    GCancellable* cancellable = g_cancellable_new();
    ~Pending() { g_object_unref(cancellable); }
};

}  // namespace

Result<std::string> get_or_create_wrapping_key(std::chrono::milliseconds timeout) {
    if (!session_bus_configured())
        return Error::from_message("no D-Bus session bus");
    // The Secret Service is asked on a thread of its own so that a silent one cannot hang the start.
    auto pending = std::make_shared<Pending>();
    std::thread worker([pending] {
        Result<std::string> result = lookup_or_store(pending->cancellable);
        std::lock_guard lock(pending->mutex);
        pending->result.emplace(std::move(result));
        pending->done.notify_all();
    });
    std::unique_lock lock(pending->mutex);
    // Waits up to `timeout`; on a timeout the call is cancelled and the worker gets two more
    // seconds to notice and store its result.
    if (!pending->done.wait_for(lock, timeout, [&] { return pending->result.has_value(); })) {
        g_cancellable_cancel(pending->cancellable);
        if (!pending->done.wait_for(lock, std::chrono::seconds(2),
                                    [&] { return pending->result.has_value(); })) {
            // Unlocked before detaching so the worker can still take the lock and store its late
            // result into its own share.
            lock.unlock();
            worker.detach();  // it owns its share of `pending`
            return Error::from_message("the Secret Service did not answer");
        }
    }
    Result<std::string> result = std::move(*pending->result);
    lock.unlock();
    // The result is already stored, so the worker is about to end and the join returns soon.
    worker.join();
    return result;
}

// The key sits in a closure: the first call to the non-writable, non-configurable property returns
// it and sets it to null, so later calls return null. The script does nothing outside the top
// frame of the local origin.
std::string wrapping_key_script(const std::string& key_base64) {
    // Base64 needs no escaping inside a string literal; is_key_text checked it.
    return R"js((function () {
  "use strict";
  if (window.top !== window || location.origin !== "orvane://localhost") return;
  let key = ")js" +
           key_base64 + R"js(";
  Object.defineProperty(window, "__orvaneTakeWrappingKey", {
    value: function () {
      const taken = key;
      key = null;
      return taken;
    },
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();)js";
}

void add_wrapping_key_script(WebKitUserContentManager* manager) {
    // The static initializer runs once per process, so the Secret Service is asked only once
    // however many managers call this, and a failure is remembered as no key.
    static const std::optional<std::string> key = []() -> std::optional<std::string> {
        auto got = get_or_create_wrapping_key(kTimeout);
        if (got)
            return got.release_value();
        std::fprintf(stderr, "secrets are protected by the profile only: %s\n", got.error().message.c_str());
        std::fflush(stderr);
        return std::nullopt;
    }();
    if (!key)
        return;
    // The allow list limits injection to the local origin; the script checks the origin again
    // itself.
    const char* allow[] = {"orvane://localhost/*", nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(wrapping_key_script(*key).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // Drops this function's reference; the manager keeps its own.
    webkit_user_script_unref(script);
}

}  // namespace orvane::app
