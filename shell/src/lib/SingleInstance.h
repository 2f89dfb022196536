#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// One program per profile: a later start asks the running one, over a socket in the profile
// folder, to bring its window forward, and ends. What they say to each other, apart from the
// sockets.

// In the profile folder: the lock the running program holds, and the socket it listens on.
inline constexpr std::string_view kInstanceLockName = "instance.lock";
inline constexpr std::string_view kInstanceSocketName = "instance.socket";

// A request is one line, "present" or "present <startup id>", at most this long with its "\n".
inline constexpr std::size_t kMaxPresentRequest = 300;
// The running program's answer once its window is forward.
inline constexpr std::string_view kPresentedReply = "presented\n";

// The launcher's startup notification id (DESKTOP_STARTUP_ID) as it can be passed on: up to
// 255 printable ASCII characters without spaces. Anything else is dropped (empty).
std::string usable_startup_id(const char* given);

std::string present_request(std::string_view startup_id);

struct PresentRequest {
    enum class State { Incomplete, Complete, Malformed };
    State state = State::Incomplete;
    std::string startup_id;  // when Complete; may be empty
};
// What has been received so far from a peer.
PresentRequest parse_present_request(std::string_view received);

// The X server time the launcher put at the end of a startup id ("…_TIME<number>"), if any.
std::optional<std::uint32_t> startup_time(std::string_view startup_id);

}  // namespace orvane
