/*
 * Keeps a profile folder to one running program, and lets later starts hand their startup id to
 * it. claim_profile takes an exclusive flock on the lock file in the folder. The one that gets it
 * becomes the holder: it gets an InstanceServer listening on a Unix socket in the same folder,
 * which serve() connects to the GLib main loop. A start that is refused connects to that socket
 * through ask_holder, sends a present request and waits for the presented reply, retrying until
 * its patience runs out. The server accepts peers from the same user only, gives each a read watch
 * and a timeout, answers a complete request only when the present callback returns true, then
 * drops the peer.
 */
#include "platform/posix/ProfileClaim.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "lib/SingleInstance.h"

namespace orvane::posix {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kRetryPause{100};

// Owns one descriptor and closes it when destroyed, so each early return closes the sockets made
// so far. It is move-only, and release() gives the descriptor away without closing it.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd;
};

// The socket's address: its path in the folder, or, where that is longer than an address can
// be, the same file reached through the folder's descriptor.
std::optional<sockaddr_un> socket_address(const std::string& folder, int dir_fd) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = folder + "/" + std::string(kInstanceSocketName);
    // sun_path must also hold the terminating NUL, hence >=. The /proc form only works while
    // dir_fd stays open in this process.
    if (path.size() >= sizeof(address.sun_path))
        path = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + std::string(kInstanceSocketName);
    if (path.size() >= sizeof(address.sun_path))
        return std::nullopt;
    // Copies the NUL as well; the checks above make size + 1 fit.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Gives the holder its listening socket. On any failure the Fd closes it, and the caller still
// holds the lock, with a warning.
Result<Fd> listen_on(const std::string& folder, int dir_fd) {
    const auto address = socket_address(folder, dir_fd);
    if (!address)
        return Error::from_message("the profile folder's socket has no usable address");
    // Only the lock's holder binds here, so what is found is a crashed holder's leftover.
    const std::string name(kInstanceSocketName);
    if (::unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT)
        return Error::from_errno(errno, "cannot remove the profile's old socket");
    // Non-blocking, so accept_peers can loop until accept4 reports that no connections are left.
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        return Error::from_errno(errno, "cannot make the profile's socket");
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0)
        return Error::from_errno(errno, "cannot bind the profile's socket");
    // Connecting needs write permission on the file; nobody else gets it (and peers are checked).
    if (::fchmodat(dir_fd, name.c_str(), 0600, 0) != 0)
        return Error::from_errno(errno, "cannot make the profile's socket private");
    // The backlog matches the number of peers the server keeps at once.
    if (::listen(fd.get(), static_cast<int>(InstanceServer::kMaxPeers)) != 0)
        return Error::from_errno(errno, "cannot listen on the profile's socket");
    return fd;
}

enum class Asked { Presented, NotReached };

// Waits for `events` on `fd` until the deadline; false when it passed first.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    // Polls in slices of at most one second and recomputes the time left, so EINTR and early
    // wake-ups never stretch the deadline. For example, with 2500 ms left it polls for 1000 ms.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

// One try: connect, send the request, wait for the answer.
Asked ask_holder(const std::string& folder, int dir_fd, std::string_view startup_id,
                 Clock::time_point deadline) {
    const auto address = socket_address(folder, dir_fd);
    if (!address)
        return Asked::NotReached;
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        return Asked::NotReached;
    // On this non-blocking socket, EINPROGRESS means wait for POLLOUT and then read SO_ERROR; any
    // other error ends this try.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        // No socket yet (the holder is starting), a leftover one (it crashed), or a full queue.
        if (errno != EINPROGRESS || !wait_for(fd.get(), POLLOUT, deadline))
            return Asked::NotReached;
        int error = 0;
        socklen_t length = sizeof(error);
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return Asked::NotReached;
    }
    const std::string request = present_request(startup_id);
    std::size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL: a holder that closes mid-send gives EPIPE here, not a SIGPIPE.
        const ssize_t n = ::send(fd.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full socket buffer waits for room until the deadline, not forever.
        if (n < 0 && errno == EAGAIN && wait_for(fd.get(), POLLOUT, deadline))
            continue;
        return Asked::NotReached;
    }
    std::string answer;
    char buffer[64];
    // Reads until at least the reply's length has arrived; any extra byte makes the comparison
    // below fail.
    while (answer.size() < kPresentedReply.size()) {
        if (!wait_for(fd.get(), POLLIN, deadline))
            return Asked::NotReached;
        const ssize_t n = ::recv(fd.get(), buffer, sizeof(buffer), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return Asked::NotReached;  // closed without an answer: it is ending
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer == kPresentedReply ? Asked::Presented : Asked::NotReached;
}

}  // namespace

// Per-connection state. Both GLib sources point at this struct, so it is held through a unique_ptr
// to keep its address fixed.
struct InstanceServer::Peer {
    int fd = -1;
    std::string received;
    unsigned watch = 0;
    unsigned timer = 0;
    InstanceServer* server = nullptr;
};

// Builds the holder's server; ownership of all three descriptors passes to it.
struct ClaimAccess {
    static std::unique_ptr<InstanceServer> make(int dir_fd, int lock_fd, int listen_fd) {
        return std::unique_ptr<InstanceServer>(new InstanceServer(dir_fd, lock_fd, listen_fd));
    }
};

InstanceServer::InstanceServer(int dir_fd, int lock_fd, int listen_fd)
    : m_dir_fd(dir_fd), m_lock_fd(lock_fd), m_listen_fd(listen_fd) {}

// Closing the lock descriptor releases the flock. stop_listening runs first, so the socket file is
// gone before another start can take the lock.
InstanceServer::~InstanceServer() {
    stop_listening();
    ::close(m_lock_fd);
    ::close(m_dir_fd);
}

// The callback is replaced even when the watch already exists; with no listening socket nothing is
// watched.
void InstanceServer::serve(Present present) {
    m_present = std::move(present);
    if (m_listen_fd < 0 || m_listen_watch)
        return;
    m_listen_watch = g_unix_fd_add(
        m_listen_fd, G_IO_IN,
        [](int, GIOCondition, gpointer self) -> gboolean {
            static_cast<InstanceServer*>(self)->accept_peers();
            return G_SOURCE_CONTINUE;
        },
        this);
}

void InstanceServer::stop_listening() {
    if (m_listen_watch)
        g_source_remove(m_listen_watch);
    m_listen_watch = 0;
    // drop erases the peer from m_peers, so this loop ends.
    while (!m_peers.empty())
        drop(*m_peers.back());
    if (m_listen_fd >= 0) {
        ::close(m_listen_fd);
        m_listen_fd = -1;
        ::unlinkat(m_dir_fd, std::string(kInstanceSocketName).c_str(), 0);
    }
}

void InstanceServer::accept_peers() {
    for (;;) {
        // Accepts until the queue is empty; EINTR and ECONNABORTED only skip to the next try.
        Fd fd(::accept4(m_listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;  // EAGAIN: none left; anything else: try at the next wake-up
        }
        ucred peer{};
        socklen_t length = sizeof(peer);
        // A peer of another user is closed at once, by the Fd going out of scope.
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid())
            continue;
        // Past kMaxPeers the connection is closed; the asker sees no answer and retries after its
        // pause.
        if (m_peers.size() >= kMaxPeers)
            continue;  // it tries again later
        auto owned = std::make_unique<Peer>();
        Peer& p = *owned;
        p.fd = fd.release();
        p.server = this;
        p.watch = g_unix_fd_add(
            p.fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
            [](int, GIOCondition, gpointer data) -> gboolean {
                auto* peer = static_cast<Peer*>(data);
                peer->server->read_from(*peer);  // may drop it
                return G_SOURCE_CONTINUE;
            },
            &p);
        // Drops a peer that stays silent or incomplete for kPeerPatience seconds, so it cannot
        // hold a slot.
        p.timer = g_timeout_add_seconds(
            static_cast<unsigned>(kPeerPatience.count()),
            [](gpointer data) -> gboolean {
                auto* peer = static_cast<Peer*>(data);
                // Zeroed first so drop leaves this source alone; the return value removes it.
                peer->timer = 0;
                peer->server->drop(*peer);
                return G_SOURCE_REMOVE;
            },
            &p);
        m_peers.push_back(std::move(owned));
    }
}

void InstanceServer::read_from(Peer& peer) {
    char buffer[kMaxPresentRequest];
    // Caps the buffered request at kMaxPresentRequest. Asking for at least one byte keeps a
    // zero-length recv from returning 0, which would read as a closed peer.
    const std::size_t room = kMaxPresentRequest - std::min(peer.received.size(), kMaxPresentRequest);
    const ssize_t n = ::recv(peer.fd, buffer, std::max<std::size_t>(room, 1), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        drop(peer);
        return;
    }
    peer.received.append(buffer, static_cast<std::size_t>(n));
    // The whole buffer is parsed again after each read; Incomplete waits for the next wake-up.
    const PresentRequest request = parse_present_request(peer.received);
    if (request.state == PresentRequest::State::Incomplete)
        return;
    const int fd = peer.fd;
    if (request.state == PresentRequest::State::Complete && m_present && m_present(request.startup_id))
        (void)!::send(fd, kPresentedReply.data(), kPresentedReply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(peer);
}

// Removes both sources, closes the descriptor and frees the Peer; the caller must not touch it
// afterwards.
void InstanceServer::drop(Peer& peer) {
    if (peer.watch)
        g_source_remove(peer.watch);
    if (peer.timer)
        g_source_remove(peer.timer);
    ::close(peer.fd);
    std::erase_if(m_peers, [&](const auto& p) { return p.get() == &peer; });
}

namespace {

// The program runs without exclusion; the message says why.
ProfileClaim unguarded(const Error& why) {
    return ProfileClaim{ProfileClaim::Outcome::Unguarded, nullptr,
                        "other starts are not kept off this profile: " + why.message};
}

}  // namespace

Result<ProfileClaim> claim_profile(const std::string& folder, std::string_view startup_id,
                                   std::chrono::milliseconds patience) {
    // 0700 applies only to folders created here.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
        return unguarded(Error::from_errno(errno, "cannot create the profile folder " + folder));
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return unguarded(Error::from_errno(errno, "cannot open the profile folder " + folder));
    // Close-on-exec: a backend left running after a fatal end must not keep the profile.
    Fd lock(::openat(dir.get(), std::string(kInstanceLockName).c_str(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock)
        return unguarded(Error::from_errno(errno, "cannot open the profile's lock in " + folder));

    // One deadline for every try, shared with ask_holder's waits.
    const auto deadline = Clock::now() + patience;
    for (;;) {
        // LOCK_NB: a held lock fails with EWOULDBLOCK instead of waiting. The lock lasts as long
        // as the lock descriptor stays open.
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            ProfileClaim claim;
            claim.outcome = ProfileClaim::Outcome::Holder;
            // A failed listen still makes this start the holder; later starts then cannot reach it
            // and time out.
            auto listening = listen_on(folder, dir.get());
            if (!listening)
                claim.warning = "later starts cannot reach this one: " + listening.error().message;
            const int listen_fd = listening ? listening.value().release() : -1;
            const int dir_fd = dir.release();
            claim.server = ClaimAccess::make(dir_fd, lock.release(), listen_fd);
            return claim;
        }
        if (errno == EINTR)
            continue;
        // Only EWOULDBLOCK means another holder; any other failure runs unguarded.
        if (errno != EWOULDBLOCK)
            return unguarded(Error::from_errno(errno, "cannot lock the profile in " + folder));
        if (ask_holder(folder, dir.get(), startup_id, deadline) == Asked::Presented)
            return ProfileClaim{ProfileClaim::Outcome::HandedOver, nullptr, {}};
        // The seconds in the message are truncated: a patience of 1500 ms reads "1 s".
        if (Clock::now() >= deadline)
            return Error::from_message(
                "the program already running on the profile " + folder + " did not answer within " +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(patience).count()) + " s");
        // Sleeps the shorter of the pause and the time left: with 40 ms left it sleeps 40 ms, then
        // tries once more.
        std::this_thread::sleep_for(std::min(
            kRetryPause, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())));
    }
}

}  // namespace orvane::posix
