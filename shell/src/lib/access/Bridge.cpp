/*
 * Carries a page's command calls from two transports to registered handlers. handle takes a
 * request to the bridge's address and handle_message a script message. Both check the envelope in
 * the same order, with the invoke key checked before the callback ids so that a wrong key gets no
 * answer at all, then build an Envelope and pass it to run. run checks access, parses deferred
 * JSON, splits the key into group and command and dispatches. Envelope faults come back with an
 * HTTP status, while refused or failed calls come back as status 200 with ok false for the page's
 * error callback.
 */
#include "lib/access/Bridge.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>

#include "lib/access/Encoding.h"

namespace orvane::access {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(std::string_view text) {
    // Only spaces and tabs are stripped from each end.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

Headers cors_headers() {
    return {
        {"Access-Control-Allow-Origin", "*"},
        {"Access-Control-Expose-Headers", std::string(kResponseHeader)},
    };
}

BridgeAnswer text_answer(int status, bool ok, std::string text) {
    BridgeAnswer answer;
    answer.status = status;
    answer.ok = ok;
    answer.content_type = "text/plain; charset=utf-8";
    answer.headers = cors_headers();
    answer.headers.emplace_back(std::string(kContentTypeHeader), answer.content_type);
    answer.headers.emplace_back(std::string(kResponseHeader), ok ? "ok" : "error");
    answer.body = std::move(text);
    return answer;
}

// The failure of the call itself: the page's error callback receives the text.
BridgeAnswer error_answer(std::string text) {
    return text_answer(200, false, std::move(text));
}

// The envelope was refused before any check.
BridgeAnswer refused(int status, std::string text) {
    return text_answer(status, false, std::move(text));
}

BridgeAnswer reply_answer(const Reply& reply) {
    BridgeAnswer answer;
    answer.ok = true;
    // Bytes go out unchanged; any other reply is serialized as JSON text. The status keeps its
    // default of 200.
    if (reply.kind == Reply::Kind::Bytes) {
        answer.content_type = "application/octet-stream";
        answer.body = reply.bytes;
    } else {
        answer.content_type = "application/json";
        answer.body = reply.json.dump();
    }
    answer.headers = cors_headers();
    answer.headers.emplace_back(std::string(kContentTypeHeader), answer.content_type);
    answer.headers.emplace_back(std::string(kResponseHeader), "ok");
    return answer;
}

BridgeAnswer dropped() {
    BridgeAnswer answer;
    answer.outcome = BridgeAnswer::Outcome::Drop;
    answer.status = 0;
    return answer;
}

// A short, non-reversible name for a key, so that the log line tells keys apart without
// writing the shell's secret out.
std::string fingerprint(std::string_view key) {
    // Each byte is XORed into the hash and the hash is then multiplied by the FNV prime. The line
    // shows 16 hex digits and the key's length, so two keys of equal length still differ by their
    // hash.
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (char c : key) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "#%016llx (%zu bytes)", static_cast<unsigned long long>(hash), key.size());
    return buf;
}

std::optional<std::uint32_t> parse_callback_id(std::string_view text) {
    // At most ten digits are read. The largest such value, 9999999999, fits in 64 bits, and the
    // check below then refuses anything over 4294967295, so "4294967296" fails. Signs, spaces and
    // an empty text fail; leading zeros pass.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

bool acceptable_key(std::string_view key, std::size_t max_bytes) {
    if (key.empty() || key.size() > max_bytes || !is_valid_utf8(key))
        return false;
    // Bytes from 0x80 up pass here because UTF-8 validity was checked above; only ASCII control
    // bytes and DEL are refused.
    for (char c : key)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

}  // namespace

std::string arguments_too_large_message(std::size_t encoded_bytes, std::size_t limit) {
    return "the arguments are too large: " + std::to_string(encoded_bytes) +
           " bytes percent-encoded, over the limit of " + std::to_string(limit) + " bytes";
}

bool invoke_key_matches(std::string_view expected, std::string_view received) {
    // Lengths are compared first. For equal lengths every byte difference is ORed into diff, so
    // the loop runs to the end wherever the first difference is.
    if (expected.empty() || received.size() != expected.size())
        return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < received.size(); ++i)
        diff |= static_cast<unsigned char>(received[i] ^ expected[i]);
    return diff == 0;
}

const std::string* find_header(const Headers& headers, std::string_view name) {
    // The first header whose name matches wins, and later duplicates are ignored.
    for (const auto& [key, value] : headers)
        if (equals_ignoring_case(key, name))
            return &value;
    return nullptr;
}

std::string BridgeAnswer::script_reply() const {
    Json reply = Json::object();
    reply.set("status", status);
    reply.set("ok", ok);
    reply.set("contentType", content_type);
    // Bytes are base64-encoded because the reply is JSON text, and the "encoding" field marks them
    // as such.
    if (content_type == "application/octet-stream") {
        reply.set("encoding", "base64");
        reply.set("body", base64_encode(body));
    } else {
        reply.set("body", body);
    }
    return reply.dump();
}

CommandBridge::CommandBridge(const AccessAuthority& authority, std::string invoke_key, BridgeOptions options)
    : m_authority(authority), m_invoke_key(std::move(invoke_key)), m_options(std::move(options)) {}

void CommandBridge::register_handler(std::string group, std::shared_ptr<CommandHandler> handler) {
    m_handlers[std::move(group)] = std::move(handler);
}

void CommandBridge::log_dropped(std::string_view received) const {
    const std::string line = "[orvane] dropped a command call with a wrong invoke key: expected key " +
                             fingerprint(m_invoke_key) + ", received key " + fingerprint(received);
    if (m_options.log) {
        m_options.log(line);
    } else {
        std::fputs((line + "\n").c_str(), stderr);
        std::fflush(stderr);
    }
}

BridgeAnswer CommandBridge::handle(const Invocation& invocation) {
    try {
        // Preflight: answers 204 with CORS headers listing the bridge's own request headers,
        // cacheable for 600 seconds, before any key check.
        if (invocation.method == "OPTIONS") {
            BridgeAnswer answer;
            answer.status = 204;
            answer.ok = true;
            answer.headers = cors_headers();
            answer.headers.emplace_back("Access-Control-Allow-Methods", "POST, OPTIONS");
            answer.headers.emplace_back(
                "Access-Control-Allow-Headers",
                std::string(kContentTypeHeader) + ", " + std::string(kInvokeKeyHeader) + ", " +
                    std::string(kCallbackHeader) + ", " + std::string(kErrorCallbackHeader) + ", " +
                    std::string(kPayloadHeader));
            answer.headers.emplace_back("Access-Control-Max-Age", "600");
            return answer;
        }
        if (invocation.method != "POST")
            return refused(405, "only POST and OPTIONS are allowed");

        // All four headers must be present before the key is compared, so a request lacking one
        // gets 400 even with a wrong key.
        for (std::string_view name : {kInvokeKeyHeader, kOriginHeader, kCallbackHeader, kErrorCallbackHeader})
            if (!find_header(invocation.headers, name))
                return refused(400, "missing " + std::string(name) + " header");

        // A wrong key is logged by fingerprint only and answered with nothing, before the callback
        // ids or the path are examined.
        if (!invoke_key_matches(m_invoke_key, *find_header(invocation.headers, kInvokeKeyHeader))) {
            log_dropped(*find_header(invocation.headers, kInvokeKeyHeader));
            return dropped();
        }
        for (std::string_view name : {kCallbackHeader, kErrorCallbackHeader})
            if (!parse_callback_id(trim(*find_header(invocation.headers, name))))
                return refused(400, "invalid " + std::string(name) + " header");

        std::string_view path = invocation.path;
        if (path.starts_with('/'))
            path.remove_prefix(1);
        // The path "/plugin%3Awindow%7Ctitle" decodes to the key "plugin:window|title"; a bad
        // escape refuses the request.
        auto key = percent_decode(path);
        if (!key)
            return refused(400, "invalid command path: malformed percent-encoding");
        if (!acceptable_key(*key, m_options.max_key_bytes))
            return refused(400, "invalid command key");
        std::string decoded_args;
        const std::string* args = &invocation.body;
        // When the payload header is present, its decoded text is the arguments and the body is
        // never used. Its size limit applies to the encoded text, and the body limit applies only
        // when the header is absent.
        if (const std::string* payload = find_header(invocation.headers, kPayloadHeader)) {
            // Refused whole, never read as no arguments.
            if (payload->size() > m_options.max_args_header_bytes)
                return refused(413, "invalid args: " + arguments_too_large_message(
                                                           payload->size(), m_options.max_args_header_bytes));
            auto decoded = percent_decode(*payload);
            if (!decoded)
                return refused(400, "invalid args: malformed percent-encoding in the " +
                                        std::string(kPayloadHeader) + " header");
            decoded_args = std::move(*decoded);
            args = &decoded_args;
        } else if (invocation.body.size() > m_options.max_body_bytes) {
            return refused(413, "request body too large");
        }

        Envelope envelope{std::move(*key), Json::object(), std::nullopt, std::nullopt};
        const std::string* content_type = find_header(invocation.headers, kContentTypeHeader);
        // The media type is the part before any ';', trimmed and lowercased, so "Application/JSON;
        // charset=utf-8" reads as "application/json". A missing header counts as JSON.
        const std::string media =
            content_type ? lower(trim(std::string_view(*content_type).substr(0, content_type->find(';'))))
                         : "";
        if (media == "application/octet-stream") {
            envelope.raw = *args;
        } else if (media == "application/json" || media.empty()) {
            if (!args->empty())
                envelope.json_text = *args;  // parsed only once the call is allowed
        } else {
            return refused(415,
                           "unsupported Content-Type: expected application/json or application/octet-stream");
        }
        return run(envelope, invocation.caller);
    } catch (const std::bad_alloc&) {
        return refused(413, "request too large");
    } catch (const std::exception& e) {
        return error_answer(std::string("internal error: ") + e.what());
    }
}

BridgeAnswer CommandBridge::handle_message(std::string_view message, const Caller& caller) {
    try {
        // The whole message is held to the body limit before parsing, and parsing is held to the
        // depth limit.
        if (message.size() > m_options.max_body_bytes)
            return refused(413, "message too large");
        auto parsed = parse_json(message, JsonLimits{m_options.max_json_depth});
        if (!parsed || !parsed.value().is_object())
            return refused(400, "invalid message: expected a JSON object");
        const Json& m = parsed.value();
        const Json* invoke_key = m.find("invokeKey");
        if (!invoke_key || !invoke_key->is_string())
            return refused(400, "missing " + std::string(kInvokeKeyHeader) + " header");
        for (auto [field, header] :
             {std::pair{"callback", kCallbackHeader}, std::pair{"error", kErrorCallbackHeader}})
            if (!m.find(field))
                return refused(400, "missing " + std::string(header) + " header");
        if (!invoke_key_matches(m_invoke_key, *invoke_key->as_string())) {
            log_dropped(*invoke_key->as_string());
            return dropped();
        }
        for (auto [field, header] :
             {std::pair{"callback", kCallbackHeader}, std::pair{"error", kErrorCallbackHeader}})
            if (!json_u32(m.find(field)))
                return refused(400, "invalid " + std::string(header) + " header");
        const Json* cmd = m.find("cmd");
        if (!cmd || !cmd->is_string() || !acceptable_key(*cmd->as_string(), m_options.max_key_bytes))
            return refused(400, "invalid command key");
        Envelope envelope{*cmd->as_string(), Json::object(), std::nullopt, std::nullopt};
        // A missing or null payload leaves args as an empty object.
        if (const Json* payload = m.find("payload"); payload && !payload->is_null())
            envelope.args = *payload;
        return run(envelope, caller);
    } catch (const std::bad_alloc&) {
        return refused(413, "message too large");
    } catch (const std::exception& e) {
        return error_answer(std::string("internal error: ") + e.what());
    }
}

BridgeAnswer CommandBridge::run(const Envelope& envelope, const Caller& caller) {
    // The origin comes only from the caller's frame address as given by the webview layer, never
    // from the envelope.
    const Origin origin = classify_origin(caller.frame_url);
    const AccessDecision decision =
        m_authority.check(envelope.key, caller.window_label, caller.webview_label, origin);
    if (!decision.allowed())
        return error_answer(decision.message);

    Json args = envelope.args;
    // JSON text from a request is parsed only after the access check, so a refused call never
    // costs a parse; a parse failure goes to the error callback.
    if (envelope.json_text) {
        auto parsed = parse_json(*envelope.json_text, JsonLimits{m_options.max_json_depth});
        if (!parsed)
            return error_answer("invalid args: " + parsed.error().message);
        args = parsed.release_value();
    }

    if (!envelope.key.starts_with("plugin:"))
        return error_answer(not_found_message(envelope.key));  // the application has no commands
    // Skips the 7 bytes of "plugin:". For "plugin:app|name", rest is "app|name", the group is
    // "app" and the command is "name".
    const std::string_view rest = std::string_view(envelope.key).substr(7);
    const auto bar = rest.find('|');
    if (bar == std::string_view::npos)
        return error_answer(not_found_message(envelope.key));
    const auto it = m_handlers.find(rest.substr(0, bar));
    // A null handler registered under a group counts as no handler.
    if (it == m_handlers.end() || !it->second)
        return error_answer(not_found_message(envelope.key));

    const Call call{rest.substr(bar + 1), args, envelope.raw, caller};
    std::optional<CommandResult> result = it->second->handle(call);
    // A handler that returns no result does not know the command, and this is reported like an
    // unknown group.
    if (!result)
        return error_answer(not_found_message(envelope.key));
    // A handler's error is passed on as its message text.
    if (!result->has_value())
        return error_answer(result->error().message);
    return reply_answer(result->value());
}

}  // namespace orvane::access
