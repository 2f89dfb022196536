#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/access/Command.h"

namespace orvane::access {

// The messages that commands stream to a page, kept by channel until the page fetches them
// (`plugin:__channel__|fetch`). A channel is the page's callback id within one webview; the page
// is told once that a channel has messages and fetches all of them, in the order sent.
// Main thread only, like the bridge.
class ChannelStore {
public:
    struct Limits {
        std::size_t max_messages = 4096;                        // per channel
        std::size_t max_bytes = std::size_t{64} * 1024 * 1024;  // all channels, as JSON text
    };

    ChannelStore() = default;
    explicit ChannelStore(Limits limits) : m_limits(limits) {}

    // Queues `message`; true when the channel had nothing waiting, so that the page must be told.
    // Past a limit the channel's oldest messages go: a page that never fetches cannot grow the
    // shell without bound.
    bool push(const std::string& webview_label, std::uint32_t channel, Json message);
    // Everything waiting on the channel, oldest first; the channel is empty afterwards.
    std::vector<Json> take(const std::string& webview_label, std::uint32_t channel);
    // A webview's document is gone: its channels with it.
    void forget(const std::string& webview_label);

    std::size_t waiting(const std::string& webview_label, std::uint32_t channel) const;
    std::size_t bytes() const { return m_bytes; }

private:
    struct Queued {
        Json message;
        std::size_t bytes;
    };
    using Key = std::pair<std::string, std::uint32_t>;

    void drop_oldest(std::deque<Queued>& queue);

    Limits m_limits;
    std::map<Key, std::deque<Queued>> m_channels;
    std::size_t m_bytes = 0;
};

// The script that tells a page that `channel` has messages waiting.
std::string channel_ready_script(std::uint32_t channel);

// The group "__channel__": fetch {"id"} → [message…], the caller's own webview's channel only.
class ChannelCommands final : public CommandHandler {
public:
    explicit ChannelCommands(std::shared_ptr<ChannelStore> store) : m_store(std::move(store)) {}
    std::optional<CommandResult> handle(const Call& call) override;

private:
    std::shared_ptr<ChannelStore> m_store;
};

}  // namespace orvane::access
