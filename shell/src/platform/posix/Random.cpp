/*
 * Fills the span with kernel random bytes from getrandom, retrying after EINTR until every byte is
 * written.
 */
#include "lib/Random.h"

#include <sys/random.h>

#include <cerrno>

namespace orvane {

Result<void> fill_secure_random(std::span<unsigned char> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return err(Error::from_errno(errno, "getrandom"));
        }
        // A short read only advances the offset, and the loop asks again for the rest.
        done += static_cast<std::size_t>(n);
    }
    return ok();
}

}  // namespace orvane
