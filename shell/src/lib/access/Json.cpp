#include "lib/access/Json.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace orvane::access {

const Json* Json::find(std::string_view name) const {
    const Object* members = as_object();
    if (!members)
        return nullptr;
    for (const auto& [key, value] : *members)
        if (key == name)
            return &value;
    return nullptr;
}

Json& Json::set(std::string name, Json value) {
    if (is_null())
        m_value = Object{};
    auto& members = std::get<Object>(m_value);
    for (auto& [key, existing] : members)
        if (key == name) {
            existing = std::move(value);
            return *this;
        }
    members.emplace_back(std::move(name), std::move(value));
    return *this;
}

Json& Json::push(Json value) {
    if (is_null())
        m_value = Array{};
    std::get<Array>(m_value).push_back(std::move(value));
    return *this;
}

namespace {

using Library = nlohmann::ordered_json;

Library to_library(const Json& value) {
    if (const bool* b = value.as_bool())
        return *b;
    if (const double* d = value.as_number()) {
        if (!std::isfinite(*d))
            return nullptr;
        if (*d == std::floor(*d) && std::fabs(*d) < 9007199254740992.0)
            return static_cast<std::int64_t>(*d);
        return *d;
    }
    if (const std::string* s = value.as_string())
        return *s;
    if (const Json::Array* a = value.as_array()) {
        Library out = Library::array();
        for (const auto& item : *a)
            out.push_back(to_library(item));
        return out;
    }
    if (const Json::Object* o = value.as_object()) {
        Library out = Library::object();
        for (const auto& [key, member] : *o)
            out.emplace(key, to_library(member));  // a repeated name: the first counts, as in find()
        return out;
    }
    return nullptr;
}

// The library's text made safe to paste into a script: "</" cannot end a script element, and
// U+2028 and U+2029 do not end a line in older script grammars. Outside strings JSON text holds
// neither, so the whole text can be rewritten.
std::string script_safe(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/' && i > 0 && text[i - 1] == '<') {
            out += "\\/";
        } else if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string dump_library(const Library& value) {
    // Texts that are not UTF-8 (a file name, say) go out with U+FFFD in place of the bad bytes.
    return script_safe(value.dump(-1, ' ', false, Library::error_handler_t::replace));
}

// Builds a Json from the library's parse events; refuses nesting past the limit by stopping the
// parse at the container that would go too deep.
class Builder {
public:
    explicit Builder(JsonLimits limits) : m_limits(limits) {}

    bool null() { return put(Json()); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(std::int64_t value) { return put(Json(static_cast<double>(value))); }
    bool number_unsigned(std::uint64_t value) { return put(Json(static_cast<double>(value))); }
    bool number_float(double value, const std::string&) { return put(Json(value)); }
    bool string(std::string& value) { return put(Json(std::move(value))); }
    bool binary(Library::binary_t&) { return false; }  // JSON text has none
    bool key(std::string& name) {
        m_key = std::move(name);
        return true;
    }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: …" without its tag.
        std::string_view text = error.what();
        if (const auto tag_end = text.find("] "); text.starts_with('[') && tag_end != std::string_view::npos)
            text.remove_prefix(tag_end + 2);
        m_error = "invalid JSON at byte " + std::to_string(position) + ": " + std::string(text);
        return false;
    }

    Result<Json> finish(bool parsed) {
        if (parsed)
            return std::move(m_root);
        if (m_error.empty())
            m_error = "invalid JSON: nested deeper than " + std::to_string(m_limits.max_depth) + " levels";
        return Error::from_message(m_error);
    }

private:
    bool put(Json value) {
        if (m_open.empty()) {
            m_root = std::move(value);
            return true;
        }
        Json& top = *m_open.back();
        if (Json::Array* items = top.as_array())
            items->push_back(std::move(value));
        else
            top.as_object()->emplace_back(std::move(m_key), std::move(value));
        return true;
    }

    Json* last_put() {
        if (m_open.empty())
            return &m_root;
        Json& top = *m_open.back();
        if (Json::Array* items = top.as_array())
            return &items->back();
        return &top.as_object()->back().second;
    }

    bool open(Json container) {
        if (m_open.size() >= m_limits.max_depth)
            return false;
        put(std::move(container));
        // Safe to hold: only the innermost open container grows until it is closed.
        m_open.push_back(last_put());
        return true;
    }

    bool close() {
        m_open.pop_back();
        return true;
    }

    JsonLimits m_limits;
    Json m_root;
    std::vector<Json*> m_open;
    std::string m_key;
    std::string m_error;
};

}  // namespace

std::string Json::dump() const {
    return dump_library(to_library(*this));
}

Result<Json> parse_json(std::string_view text, JsonLimits limits) {
    // The library reads a NUL byte as the end of the text; JSON allows none anywhere.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        return Error::from_message("invalid JSON at byte " + std::to_string(nul) + ": a NUL byte");
    Builder builder(limits);
    const bool parsed = Library::sax_parse(text, &builder, Library::input_format_t::json, /*strict=*/true,
                                           /*ignore_comments=*/false);
    return builder.finish(parsed);
}

std::string json_quote(std::string_view text) {
    return dump_library(Library(std::string(text)));
}

std::optional<std::int64_t> json_i64(const Json* value) {
    if (!value)
        return std::nullopt;
    const double* d = value->as_number();
    if (!d || *d != std::floor(*d) || std::fabs(*d) > 9007199254740991.0)
        return std::nullopt;
    return static_cast<std::int64_t>(*d);
}

std::optional<std::uint32_t> json_u32(const Json* value) {
    const auto i = json_i64(value);
    if (!i || *i < 0 || *i > 0xFFFFFFFFll)
        return std::nullopt;
    return static_cast<std::uint32_t>(*i);
}

}  // namespace orvane::access
