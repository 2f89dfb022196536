#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/access/Authority.h"
#include "lib/access/Command.h"

namespace orvane::access {

// Request headers of an invocation. Names are compared without case.
inline constexpr std::string_view kInvokeKeyHeader = "Orvane-Invoke-Key";
inline constexpr std::string_view kCallbackHeader = "Orvane-Callback";
inline constexpr std::string_view kErrorCallbackHeader = "Orvane-Error";
inline constexpr std::string_view kOriginHeader = "Origin";
inline constexpr std::string_view kContentTypeHeader = "Content-Type";
// The arguments, percent-encoded: the shell never reads a request body, since WebKit's UI
// process crashes on reading one that holds a Blob or a File, and a page chooses its body.
inline constexpr std::string_view kPayloadHeader = "Orvane-Payload";
// Answer header: "ok" for success, "error" otherwise.
inline constexpr std::string_view kResponseHeader = "Orvane-Response";

// The bridge's pseudo-host: a call of "plugin:window|title" is a POST to
// orvane://ipc/plugin%3Awindow%7Ctitle.
inline constexpr std::string_view kBridgeHost = "ipc";
// The name of the script message handler behind the page's message bridge.
inline constexpr std::string_view kMessageHandlerName = "orvaneIpc";

using Headers = std::vector<std::pair<std::string, std::string>>;

// The one limit on a call's arguments, in bytes of the percent-encoded header: about 4 MB of
// ASCII text, 1.4 MB of CJK text. The transport script is given this value when it is injected
// and refuses larger arguments with the same words as the shell.
inline constexpr std::size_t kMaxArgumentsHeaderBytes = std::size_t{4} * 1024 * 1024;
// "the arguments are too large: N bytes percent-encoded, over the limit of M bytes"
std::string arguments_too_large_message(std::size_t encoded_bytes,
                                        std::size_t limit = kMaxArgumentsHeaderBytes);

// Whether `received` is exactly `expected`, in time that does not depend on where they differ.
// An empty expected key matches nothing.
bool invoke_key_matches(std::string_view expected, std::string_view received);

// One request to the bridge's address, as the webview layer received it.
struct Invocation {
    std::string method;
    std::string path;  // the URI's path, still percent-encoded; a leading "/" is optional
    Headers headers;   // the page's requests carry their arguments in kPayloadHeader
    // Arguments given directly, used when kPayloadHeader is absent: JSON text, or raw bytes with
    // Content-Type application/octet-stream.
    std::string body;
    Caller caller;
};

// What to do with an invocation.
struct BridgeAnswer {
    enum class Outcome {
        Respond,  // send status, headers and body
        Drop,     // send nothing at all (a wrong invoke key)
    };
    Outcome outcome = Outcome::Respond;
    int status = 200;
    bool ok = false;           // the command succeeded (kResponseHeader says "ok")
    std::string content_type;  // also among `headers`
    Headers headers;           // everything to send, CORS headers included
    std::string body;

    bool dropped() const { return outcome == Outcome::Drop; }

    // The answer as the JSON text a message-bridge call is replied with:
    // {"status":200,"ok":true,"contentType":"application/json","body":"..."} where bytes are
    // base64 and marked "encoding":"base64".
    std::string script_reply() const;
};

struct BridgeOptions {
    std::size_t max_body_bytes = std::size_t{64} * 1024 * 1024;
    std::size_t max_key_bytes = 1024;
    std::size_t max_json_depth = 64;
    std::size_t max_args_header_bytes = kMaxArgumentsHeaderBytes;
    // Receives the one-line notice of a dropped call; writes to standard error when empty.
    std::function<void(std::string_view line)> log;
};

// The command bridge, without a window: envelope checks, the access check, dispatch.
// Not thread-safe: the webview layer calls it on the main thread.
class CommandBridge {
public:
    CommandBridge(const AccessAuthority& authority, std::string invoke_key, BridgeOptions options = {});

    // Handlers by group name ("window", "path", ...). A later registration replaces an earlier.
    void register_handler(std::string group, std::shared_ptr<CommandHandler> handler);

    // A request to the bridge's address (the fetch transport).
    BridgeAnswer handle(const Invocation& invocation);

    // A text message from the page's message bridge:
    // {"cmd":"plugin:…","callback":1,"error":2,"payload":{…},"options":{…},"invokeKey":"…"}.
    // The caller's origin is never taken from the message.
    BridgeAnswer handle_message(std::string_view message, const Caller& caller);

private:
    struct Envelope {
        std::string key;
        Json args;                             // arguments already parsed (message bridge)
        std::optional<std::string> raw;        // a raw-bytes body
        std::optional<std::string> json_text;  // a JSON body, not yet parsed
    };

    BridgeAnswer run(const Envelope& envelope, const Caller& caller);
    void log_dropped(std::string_view received) const;

    const AccessAuthority& m_authority;
    std::string m_invoke_key;
    BridgeOptions m_options;
    std::map<std::string, std::shared_ptr<CommandHandler>, std::less<>> m_handlers;
};

// The value of header `name` (without case), or nullptr.
const std::string* find_header(const Headers& headers, std::string_view name);

}  // namespace orvane::access
