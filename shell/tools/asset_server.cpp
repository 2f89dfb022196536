// Test tool: serves the embedded interface over loopback HTTP exactly as the shell serves it,
// so browser tests see the same bytes, types and fallbacks.
//
//   orvane-asset-server --port N [--host 127.0.0.1]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "lib/AssetServing.h"

// The table served: the interface's, or (for the tool's own tests) the fixture's.
#ifndef ORVANE_SERVER_ASSETS
#define ORVANE_SERVER_ASSETS interface_assets
#endif
namespace orvane {
// Called anew for each request in handle; the macro above decides which table function this name
// stands for.
EmbeddedAssets ORVANE_SERVER_ASSETS();
}

namespace {

// 16 * 1024 = 16384 bytes; the buffer is checked only after each append of up to 4096 bytes, so it
// can reach 20480 bytes before a 431 is sent.
constexpr std::size_t kMaxHeaderBytes = std::size_t{16} * 1024;
constexpr int kMaxConnections = 128;
// Only the accept loop increments this and each worker thread decrements it when done, so it
// counts live handler threads.
std::atomic<int> g_connections{0};

// Keeps sending after partial writes and retries on EINTR; MSG_NOSIGNAL turns a closed peer into
// an error instead of SIGPIPE. Errors end the send silently, so callers cannot tell whether the
// client got everything.
void send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Content-Length always reports the full body size, even when the body is withheld for HEAD, so a
// HEAD reply shows the same length a GET would.
void send_response(int fd, const orvane::AssetResponse& r, bool with_body) {
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
    for (const auto& [name, value] : r.headers)
        head.append(name).append(": ").append(value).append("\r\n");
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n";
    send_all(fd, head.data(), head.size());
    if (with_body && !r.body.empty())
        send_all(fd, reinterpret_cast<const char*>(r.body.data()), r.body.size());
}

// Has an empty body; the Content-Type header must be added to headers too, since send_response
// writes only that list, not content_type.
orvane::AssetResponse plain(int status, std::string reason) {
    orvane::AssetResponse r;
    r.status = status;
    r.reason = std::move(reason);
    r.content_type = "text/plain";
    r.headers.emplace_back("Content-Type", "text/plain");
    return r;
}

void handle(int fd, const std::string& origin) {
    timeval tv{10, 0};
    // Each recv gives up after 10 idle seconds, so a stalled client ends handle instead of holding
    // its thread.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    std::string buf;
    std::size_t header_end = std::string::npos;
    char chunk[4096];
    // Reads only up to the blank line ending the headers; any body that follows is never parsed
    // and is left for lingering_close to drain.
    while (header_end == std::string::npos) {
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        buf.append(chunk, static_cast<std::size_t>(n));
        header_end = buf.find("\r\n\r\n");
        if (header_end == std::string::npos && buf.size() > kMaxHeaderBytes) {
            send_response(fd, plain(431, "Request Header Fields Too Large"), true);
            return;
        }
    }

    // Request line: METHOD SP target SP HTTP/1.x
    std::string line = buf.substr(0, buf.find("\r\n"));
    std::size_t sp1 = line.find(' ');
    std::size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
    // For "GET /app.js HTTP/1.1", sp1 is 3 and sp2 is 11, and the protocol check starts at index
    // 12.
    if (sp1 == std::string::npos || sp2 == std::string::npos || line.compare(sp2 + 1, 5, "HTTP/") != 0) {
        send_response(fd, orvane::bad_request(), true);
        return;
    }
    std::string method = line.substr(0, sp1);
    // Continuing that example, substr(4, 7) gives "/app.js".
    std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    if (target.rfind("http://", 0) == 0) {  // absolute form: keep the path
        std::size_t slash = target.find('/', 7);
        target = slash == std::string::npos ? "/" : target.substr(slash);
    }
    if (target.empty() || target.front() != '/') {
        send_response(fd, orvane::bad_request(), true);
        return;
    }
    // The path is joined to kLocalOrigin to make the full URL serve_asset expects, while the real
    // listening origin goes in separately.
    auto response = orvane::serve_asset(orvane::ORVANE_SERVER_ASSETS(),
                                        std::string(orvane::kLocalOrigin) + target, origin);
    // The method is not passed to serve_asset, so it only decides whether the body is sent.
    send_response(fd, response, method != "HEAD");
}

// Closing with unread input (a request body, an oversized header) would reset the connection
// and the client could lose the response: say we are done, then drain briefly.
void lingering_close(int fd) {
    shutdown(fd, SHUT_WR);
    timeval tv{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char sink[4096];
    std::size_t drained = 0;
    // Stops after 1 << 20 = 1048576 bytes, at end of input, or after one idle second, whichever
    // comes first.
    while (drained < (1u << 20)) {
        ssize_t n = recv(fd, sink, sizeof sink, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        drained += static_cast<std::size_t>(n);
    }
    close(fd);
}

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: orvane-asset-server --port N [--host 127.0.0.1]\n");
    // Exit status 2 matches the one main returns for a host that is not an IPv4 address.
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    // -1 means no port was given; 0 is accepted and lets the kernel choose, which getsockname
    // later reads back.
    long port = -1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--port" && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 0 || port > 65535)
                usage();
        } else if (a == "--host" && i + 1 < argc) {
            host = argv[++i];
        } else {
            usage();
        }
    }
    if (port < 0)
        usage();

    // SIGTERM and SIGINT arrive through a signalfd; every thread inherits the block.
    sigset_t stop_set;
    sigemptyset(&stop_set);
    sigaddset(&stop_set, SIGTERM);
    sigaddset(&stop_set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_set, nullptr);
    // Becoming readable in poll is what ends the accept loop.
    int sig_fd = signalfd(-1, &stop_set, SFD_CLOEXEC);

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<unsigned short>(port));
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        std::fprintf(stderr, "orvane-asset-server: not an IPv4 address: %s\n", host.c_str());
        return 2;
    }
    int listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listen_fd < 0 || bind(listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_fd, 64) != 0) {
        std::fprintf(stderr, "orvane-asset-server: cannot listen on %s:%ld: %s\n", host.c_str(), port,
                     std::strerror(errno));
        return 1;
    }
    socklen_t len = sizeof addr;
    // Reads back the bound port so the printed origin and the one given to handlers show the real
    // port when 0 was asked for.
    getsockname(listen_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string origin = "http://" + host + ":" + std::to_string(ntohs(addr.sin_port));
    std::printf("listening on %s\n", origin.c_str());
    std::fflush(stdout);

    for (;;) {
        pollfd fds[2] = {{listen_fd, POLLIN, 0}, {sig_fd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The stop signal is checked before the listening socket, so a pending stop wins over a
        // pending connection.
        if (fds[1].revents & POLLIN)
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        int client = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Past the cap the connection is closed with no response at all.
        if (g_connections.load() >= kMaxConnections) {
            close(client);
            continue;
        }
        ++g_connections;
        // Captures by value because the detached thread outlives this loop iteration; the count
        // was raised before the thread starts, so it already includes it.
        std::thread([client, origin] {
            handle(client, origin);
            lingering_close(client);
            --g_connections;
        }).detach();
    }
    close(listen_fd);
    return 0;
}
