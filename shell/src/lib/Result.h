#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace orvane {

// An expected failure: a system or library code (0 if none) and a readable text.
struct Error {
    int code = 0;
    std::string message;

    // "<what>: <description> (os error N)", or without "<what>: " when `what` is empty.
    static Error from_errno(int err, std::string_view what);
    static Error from_message(std::string message, int code = 0) { return Error{code, std::move(message)}; }
};

// Wrapper that lets `return err(...)` convert into any Result<T>.
struct ErrorValue {
    Error error;
};
inline ErrorValue err(Error e) {
    return ErrorValue{std::move(e)};
}

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
    Result(ErrorValue e)
        : m_state(std::in_place_index<1>, std::move(e.error)) {}        // NOLINT(google-explicit-constructor)
    Result(Error e) : m_state(std::in_place_index<1>, std::move(e)) {}  // NOLINT(google-explicit-constructor)

    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T release_value() { return std::get<0>(std::move(m_state)); }

    const Error& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(ErrorValue e)
        : m_error(std::move(e.error)), m_failed(true) {}        // NOLINT(google-explicit-constructor)
    Result(Error e) : m_error(std::move(e)), m_failed(true) {}  // NOLINT(google-explicit-constructor)

    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return has_value(); }
    void value() const {}
    void release_value() const {}
    const Error& error() const { return m_error; }

private:
    Error m_error;
    bool m_failed = false;
};

inline Result<void> ok() {
    return {};
}

// TRY(expression): the value of a Result, or return its error from the enclosing function (whose
// result is any Result<U>, or an optional of one). A GNU statement expression, as GCC and Clang
// both have.
#define TRY(expression)                         \
    __extension__({                             \
        auto orvane_try_result_ = (expression); \
        if (!orvane_try_result_)                \
            return orvane_try_result_.error();  \
        orvane_try_result_.release_value();     \
    })

}  // namespace orvane
