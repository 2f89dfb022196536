#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/Result.h"

namespace orvane::posix {

// The running program on a profile: it holds the profile folder's lock (flock, released by the
// kernel however the process ends, so a crash leaves nothing that stops the next start) and
// listens on the folder's socket for later starts. The socket answers only the user's own
// processes, reads a small bounded request from each, and never blocks the main loop.
class InstanceServer {
public:
    ~InstanceServer();  // stops listening and releases the lock
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Brings the window forward for a later start's request; false when there is no window
    // (the program is ending), and the later start then waits for the lock.
    using Present = std::function<bool(const std::string& startup_id)>;
    // Answers requests from the default main loop from now on; those that came earlier were
    // kept waiting by the system.
    void serve(Present present);
    // The program is ending: no more answers, the socket goes. The lock stays held until the
    // process ends, so a later start waits until this one has stopped its backend and let go
    // of the profile.
    void stop_listening();

    // A peer that has not sent its whole request by then is dropped.
    static constexpr std::chrono::seconds kPeerPatience{5};
    static constexpr std::size_t kMaxPeers = 8;

private:
    friend struct ClaimAccess;
    InstanceServer(int dir_fd, int lock_fd, int listen_fd);
    struct Peer;
    void accept_peers();
    void read_from(Peer& peer);
    void drop(Peer& peer);

    int m_dir_fd;
    int m_lock_fd;
    int m_listen_fd;
    unsigned m_listen_watch = 0;
    Present m_present;
    std::vector<std::unique_ptr<Peer>> m_peers;
};

// What a start finds on its profile.
struct ProfileClaim {
    enum class Outcome {
        Holder,      // this process holds the profile, and runs
        HandedOver,  // the running one presented its window, and this one ends
        Unguarded,   // the folder allows no lock (read-only, no locks on its file system): it runs
    };
    Outcome outcome = Outcome::Unguarded;
    std::unique_ptr<InstanceServer> server;  // the holder's; it may have no socket to listen on
    std::string warning;                     // why later starts are not kept off, if they are not
};

// Takes the lock of `folder` (made if missing, private to the user) and listens; or, when
// another process holds it, asks that one to present its window, passing `startup_id` on.
// Tries again while the holder cannot be reached (it is starting, or ending and about to let go
// of the lock) until `patience` has passed, and fails then. A folder that cannot take a lock or
// a socket does not keep the program from running: the claim says why.
Result<ProfileClaim> claim_profile(const std::string& folder, std::string_view startup_id,
                                   std::chrono::milliseconds patience);

}  // namespace orvane::posix
