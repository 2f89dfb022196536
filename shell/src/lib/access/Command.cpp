/*
 * Reads typed arguments from a command's JSON arguments object, naming the argument in each error
 * text.
 */
#include "lib/access/Command.h"

namespace orvane::access {

namespace {
Error missing(std::string_view name, std::string_view what) {
    return Error::from_message("invalid args `" + std::string(name) + "`: expected " + std::string(what));
}
}  // namespace

Result<std::string> string_arg(const Json& args, std::string_view name) {
    const Json* value = args.find(name);
    // A missing argument and one of the wrong type give the same error.
    if (!value || !value->is_string())
        return missing(name, "a string");
    return *value->as_string();
}

std::optional<std::string> optional_string_arg(const Json& args, std::string_view name) {
    const Json* value = args.find(name);
    // A value of the wrong type is treated as absent rather than as an error.
    if (!value || !value->is_string())
        return std::nullopt;
    return *value->as_string();
}

Result<std::uint32_t> u32_arg(const Json& args, std::string_view name) {
    // json_u32 rejects fractions, negatives and values above 4294967295, so 3.5 or -1 fail here.
    const auto value = json_u32(args.find(name));
    if (!value)
        return missing(name, "a whole number from 0 to 4294967295");
    return *value;
}

Result<bool> bool_arg(const Json& args, std::string_view name) {
    const Json* value = args.find(name);
    if (!value || !value->is_bool())
        return missing(name, "true or false");
    return *value->as_bool();
}

}  // namespace orvane::access
