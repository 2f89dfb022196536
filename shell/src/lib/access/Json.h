#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lib/Result.h"

namespace orvane::access {

// A JSON value as the bridge exchanges it with pages. Objects keep their members in order;
// a lookup finds the first member of a name.
class Json {
public:
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;

    Json() = default;                                           // null
    Json(std::nullptr_t) {}                                     // NOLINT(google-explicit-constructor)
    Json(bool b) : m_value(b) {}                                // NOLINT(google-explicit-constructor)
    Json(double d) : m_value(d) {}                              // NOLINT(google-explicit-constructor)
    Json(int i) : m_value(static_cast<double>(i)) {}            // NOLINT(google-explicit-constructor)
    Json(std::int64_t i) : m_value(static_cast<double>(i)) {}   // NOLINT(google-explicit-constructor)
    Json(std::uint32_t i) : m_value(static_cast<double>(i)) {}  // NOLINT(google-explicit-constructor)
    Json(std::string s) : m_value(std::move(s)) {}              // NOLINT(google-explicit-constructor)
    Json(std::string_view s) : m_value(std::string(s)) {}       // NOLINT(google-explicit-constructor)
    Json(const char* s) : m_value(std::string(s)) {}            // NOLINT(google-explicit-constructor)
    Json(Array a) : m_value(std::move(a)) {}                    // NOLINT(google-explicit-constructor)
    Json(Object o) : m_value(std::move(o)) {}                   // NOLINT(google-explicit-constructor)

    static Json object() { return Json(Object{}); }
    static Json array() { return Json(Array{}); }

    bool is_null() const { return std::holds_alternative<std::monostate>(m_value); }
    bool is_bool() const { return std::holds_alternative<bool>(m_value); }
    bool is_number() const { return std::holds_alternative<double>(m_value); }
    bool is_string() const { return std::holds_alternative<std::string>(m_value); }
    bool is_array() const { return std::holds_alternative<Array>(m_value); }
    bool is_object() const { return std::holds_alternative<Object>(m_value); }

    const bool* as_bool() const { return std::get_if<bool>(&m_value); }
    const double* as_number() const { return std::get_if<double>(&m_value); }
    const std::string* as_string() const { return std::get_if<std::string>(&m_value); }
    const Array* as_array() const { return std::get_if<Array>(&m_value); }
    const Object* as_object() const { return std::get_if<Object>(&m_value); }
    Array* as_array() { return std::get_if<Array>(&m_value); }
    Object* as_object() { return std::get_if<Object>(&m_value); }

    // The member `name` of an object; nullptr when absent or when this is no object.
    const Json* find(std::string_view name) const;
    // Adds (or replaces) a member; turns a null into an object first.
    Json& set(std::string name, Json value);
    // Appends to an array; turns a null into an array first.
    Json& push(Json value);

    // Compact JSON text, safe to paste into a script (as json_quote). Non-finite numbers are
    // written as null, bytes that are not UTF-8 as U+FFFD.
    std::string dump() const;

    friend bool operator==(const Json&, const Json&) = default;

private:
    std::variant<std::monostate, bool, double, std::string, Array, Object> m_value;
};

struct JsonLimits {
    std::size_t max_depth = 64;
};

// Strict RFC 8259 text (one value, white space around it; no comments, no trailing commas).
// Strings must be valid UTF-8 and may not hold lone surrogates. Errors name the byte offset;
// containers nested deeper than the limit are refused.
Result<Json> parse_json(std::string_view text, JsonLimits limits = {});

// `text` as a JSON string literal, also safe to paste into a script (no "</", U+2028, U+2029).
std::string json_quote(std::string_view text);

// Whole-number argument helpers for the handlers: a number that is integral and in range.
std::optional<std::uint32_t> json_u32(const Json* value);
std::optional<std::int64_t> json_i64(const Json* value);

}  // namespace orvane::access
