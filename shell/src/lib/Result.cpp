#include "lib/Result.h"

#include <cstring>

namespace orvane {

Error Error::from_errno(int err, std::string_view what) {
    char buf[256];
    // GNU strerror_r: returns a pointer to the text (maybe not into buf), thread-safe.
    const char* desc = strerror_r(err, buf, sizeof buf);
    std::string message;
    if (!what.empty()) {
        message.append(what);
        message.append(": ");
    }
    message.append(desc);
    message.append(" (os error ");
    message.append(std::to_string(err));
    message.append(")");
    return Error{err, std::move(message)};
}

}  // namespace orvane
