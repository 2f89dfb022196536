#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lib/Result.h"
#include "lib/access/Json.h"

namespace orvane::access {

// The caller of a command as the shell knows it. `frame_url` is the calling frame's real
// address (or origin) as the webview reports it, never anything the page wrote.
struct Caller {
    std::string window_label;
    std::string webview_label;
    std::string frame_url;
};

// One call that passed the access check, on its way to a group handler.
struct Call {
    std::string_view command;               // the name after "|"
    const Json& args;                       // the JSON arguments ({} when the body was empty)
    const std::optional<std::string>& raw;  // the body, when it came as raw bytes
    const Caller& caller;
};

// A successful answer: JSON, or raw bytes.
struct Reply {
    enum class Kind { Json, Bytes };
    Kind kind = Kind::Json;
    Json json;
    std::string bytes;

    static Reply of(Json value) { return Reply{Kind::Json, std::move(value), {}}; }
    static Reply of_bytes(std::string data) { return Reply{Kind::Bytes, {}, std::move(data)}; }
};

using CommandResult = Result<Reply>;

inline CommandResult reply(Json value) {
    return Reply::of(std::move(value));
}
inline CommandResult reply_bytes(std::string data) {
    return Reply::of_bytes(std::move(data));
}
inline CommandResult fail(std::string message) {
    return Error::from_message(std::move(message));
}

// A command group's handler. nullopt: the group has no such command ("not found").
class CommandHandler {
public:
    virtual ~CommandHandler() = default;
    virtual std::optional<CommandResult> handle(const Call& call) = 0;
};

// Argument readers: each names the argument in its error text.
Result<std::string> string_arg(const Json& args, std::string_view name);
std::optional<std::string> optional_string_arg(const Json& args, std::string_view name);
Result<std::uint32_t> u32_arg(const Json& args, std::string_view name);
Result<bool> bool_arg(const Json& args, std::string_view name);

}  // namespace orvane::access
