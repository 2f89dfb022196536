#include "lib/access/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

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

void append_quoted(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '/':
                // "</script>" inside a pasted literal would end the script element.
                if (i > 0 && text[i - 1] == '<')
                    out += "\\/";
                else
                    out.push_back('/');
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                } else if (c == 0xE2 && i + 2 < text.size() &&
                           static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                            static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                    // U+2028 and U+2029 end a line in older script grammars.
                    out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    i += 2;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
}

void append_number(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    if (d == std::floor(d) && std::fabs(d) < 9007199254740992.0) {
        out += std::to_string(static_cast<long long>(d));
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    out += buf;
}

void dump_to(std::string& out, const Json& value) {
    if (value.is_null()) {
        out += "null";
    } else if (const bool* b = value.as_bool()) {
        out += *b ? "true" : "false";
    } else if (const double* d = value.as_number()) {
        append_number(out, *d);
    } else if (const std::string* s = value.as_string()) {
        append_quoted(out, *s);
    } else if (const Json::Array* a = value.as_array()) {
        out.push_back('[');
        for (std::size_t i = 0; i < a->size(); ++i) {
            if (i)
                out.push_back(',');
            dump_to(out, (*a)[i]);
        }
        out.push_back(']');
    } else if (const Json::Object* o = value.as_object()) {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, member] : *o) {
            if (!first)
                out.push_back(',');
            first = false;
            append_quoted(out, key);
            out.push_back(':');
            dump_to(out, member);
        }
        out.push_back('}');
    }
}

class Parser {
public:
    Parser(std::string_view text, JsonLimits limits) : m_text(text), m_limits(limits) {}

    Result<Json> parse_document() {
        skip_space();
        Json value;
        if (!parse_value(value, 0))
            return fail();
        skip_space();
        if (m_pos != m_text.size()) {
            m_error = "unexpected text after the value";
            return fail();
        }
        return value;
    }

private:
    Error fail() const {
        return Error::from_message("invalid JSON at byte " + std::to_string(m_pos) + ": " + m_error);
    }

    bool at_end() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }

    void skip_space() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }

    bool literal(std::string_view word) {
        if (m_text.substr(m_pos, word.size()) != word) {
            m_error = "unknown literal";
            return false;
        }
        m_pos += word.size();
        return true;
    }

    bool parse_value(Json& out, std::size_t depth) {
        if (at_end()) {
            m_error = "unexpected end";
            return false;
        }
        switch (peek()) {
            case 'n':
                out = nullptr;
                return literal("null");
            case 't':
                out = true;
                return literal("true");
            case 'f':
                out = false;
                return literal("false");
            case '"': {
                std::string s;
                if (!parse_string(s))
                    return false;
                out = std::move(s);
                return true;
            }
            case '[':
                return parse_array(out, depth + 1);
            case '{':
                return parse_object(out, depth + 1);
            default:
                return parse_number(out);
        }
    }

    bool parse_array(Json& out, std::size_t depth) {
        if (depth > m_limits.max_depth) {
            m_error = "nested too deeply";
            return false;
        }
        ++m_pos;  // [
        Json::Array items;
        skip_space();
        if (!at_end() && peek() == ']') {
            ++m_pos;
            out = std::move(items);
            return true;
        }
        for (;;) {
            skip_space();
            Json item;
            if (!parse_value(item, depth))
                return false;
            items.push_back(std::move(item));
            skip_space();
            if (at_end()) {
                m_error = "unexpected end in an array";
                return false;
            }
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == ']') {
                ++m_pos;
                out = std::move(items);
                return true;
            }
            m_error = "expected ',' or ']'";
            return false;
        }
    }

    bool parse_object(Json& out, std::size_t depth) {
        if (depth > m_limits.max_depth) {
            m_error = "nested too deeply";
            return false;
        }
        ++m_pos;  // {
        Json result = Json::object();
        skip_space();
        if (!at_end() && peek() == '}') {
            ++m_pos;
            out = std::move(result);
            return true;
        }
        for (;;) {
            skip_space();
            if (at_end() || peek() != '"') {
                m_error = "expected a member name";
                return false;
            }
            std::string key;
            if (!parse_string(key))
                return false;
            skip_space();
            if (at_end() || peek() != ':') {
                m_error = "expected ':'";
                return false;
            }
            ++m_pos;
            skip_space();
            Json value;
            if (!parse_value(value, depth))
                return false;
            // Duplicate names: the first one counts, as `find` reads it.
            result.as_object()->emplace_back(std::move(key), std::move(value));
            skip_space();
            if (at_end()) {
                m_error = "unexpected end in an object";
                return false;
            }
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == '}') {
                ++m_pos;
                out = std::move(result);
                return true;
            }
            m_error = "expected ',' or '}'";
            return false;
        }
    }

    bool parse_number(Json& out) {
        const std::size_t start = m_pos;
        auto digits = [&] {
            const std::size_t from = m_pos;
            while (!at_end() && peek() >= '0' && peek() <= '9')
                ++m_pos;
            return m_pos - from;
        };
        if (!at_end() && peek() == '-')
            ++m_pos;
        if (at_end()) {
            m_error = "unexpected end in a number";
            return false;
        }
        if (peek() == '0') {
            ++m_pos;
        } else if (digits() == 0) {
            m_error = "unexpected character";
            return false;
        }
        if (!at_end() && peek() == '.') {
            ++m_pos;
            if (digits() == 0) {
                m_error = "expected digits after '.'";
                return false;
            }
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            ++m_pos;
            if (!at_end() && (peek() == '+' || peek() == '-'))
                ++m_pos;
            if (digits() == 0) {
                m_error = "expected digits in the exponent";
                return false;
            }
        }
        const std::string number(m_text.substr(start, m_pos - start));
        const double value = std::strtod(number.c_str(), nullptr);
        if (!std::isfinite(value)) {
            m_error = "number out of range";
            return false;
        }
        out = value;
        return true;
    }

    bool hex4(std::uint32_t& out) {
        if (m_text.size() - m_pos < 4) {
            m_error = "short \\u escape";
            return false;
        }
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= static_cast<std::uint32_t>(c - 'A' + 10);
            else {
                m_error = "bad \\u escape";
                return false;
            }
        }
        return true;
    }

    static void append_utf8(std::string& s, std::uint32_t cp) {
        if (cp < 0x80) {
            s.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    // One UTF-8 sequence from the raw text, checked (no overlongs, no surrogates).
    bool copy_utf8(std::string& s) {
        const auto lead = static_cast<unsigned char>(m_text[m_pos]);
        std::size_t length = 0;
        std::uint32_t cp = 0, min = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, cp = lead & 0x1F, min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, cp = lead & 0x0F, min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, cp = lead & 0x07, min = 0x10000;
        } else {
            m_error = "invalid UTF-8";
            return false;
        }
        if (m_text.size() - m_pos < length) {
            m_error = "truncated UTF-8";
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const auto c = static_cast<unsigned char>(m_text[m_pos + i]);
            if ((c & 0xC0) != 0x80) {
                m_error = "invalid UTF-8";
                return false;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            m_error = "invalid UTF-8";
            return false;
        }
        s.append(m_text.substr(m_pos, length));
        m_pos += length;
        return true;
    }

    bool parse_string(std::string& s) {
        ++m_pos;  // "
        for (;;) {
            if (at_end()) {
                m_error = "unterminated string";
                return false;
            }
            const auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c < 0x20) {
                m_error = "control character in a string";
                return false;
            }
            if (c >= 0x80) {
                if (!copy_utf8(s))
                    return false;
                continue;
            }
            if (c != '\\') {
                s.push_back(static_cast<char>(c));
                ++m_pos;
                continue;
            }
            ++m_pos;
            if (at_end()) {
                m_error = "unterminated escape";
                return false;
            }
            const char e = m_text[m_pos++];
            switch (e) {
                case '"':
                    s.push_back('"');
                    break;
                case '\\':
                    s.push_back('\\');
                    break;
                case '/':
                    s.push_back('/');
                    break;
                case 'b':
                    s.push_back('\b');
                    break;
                case 'f':
                    s.push_back('\f');
                    break;
                case 'n':
                    s.push_back('\n');
                    break;
                case 'r':
                    s.push_back('\r');
                    break;
                case 't':
                    s.push_back('\t');
                    break;
                case 'u': {
                    std::uint32_t cp = 0;
                    if (!hex4(cp))
                        return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        m_error = "lone surrogate";
                        return false;
                    }
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        std::uint32_t low = 0;
                        if (m_text.substr(m_pos, 2) != "\\u") {
                            m_error = "lone surrogate";
                            return false;
                        }
                        m_pos += 2;
                        if (!hex4(low))
                            return false;
                        if (low < 0xDC00 || low > 0xDFFF) {
                            m_error = "lone surrogate";
                            return false;
                        }
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    append_utf8(s, cp);
                    break;
                }
                default:
                    m_error = "unknown escape";
                    return false;
            }
        }
    }

    std::string_view m_text;
    JsonLimits m_limits;
    std::size_t m_pos = 0;
    std::string m_error;
};

}  // namespace

std::string Json::dump() const {
    std::string out;
    dump_to(out, *this);
    return out;
}

Result<Json> parse_json(std::string_view text, JsonLimits limits) {
    return Parser(text, limits).parse_document();
}

std::string json_quote(std::string_view text) {
    std::string out;
    append_quoted(out, text);
    return out;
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
