/*
 * Buffers JSON messages per (webview label, channel id) until the page fetches them. There is a
 * per-channel message cap and a byte cap counted over every channel. push reports when a channel
 * goes from empty to non-empty, which is when the page should get channel_ready_script. The page
 * then calls the fetch command, which takes the whole queue of the caller's own webview.
 */
#include "lib/access/Channels.h"

namespace orvane::access {

void ChannelStore::drop_oldest(std::deque<Queued>& queue) {
    m_bytes -= queue.front().bytes;
    queue.pop_front();
}

bool ChannelStore::push(const std::string& webview_label, std::uint32_t channel, Json message) {
    // Sizes are the length of the dumped JSON text, the same figure that take and forget later
    // subtract from m_bytes.
    const std::size_t bytes = message.dump().size();
    auto& queue = m_channels[Key{webview_label, channel}];
    // Read before trimming, so a channel whose old messages were all dropped still returns false:
    // its page was already told.
    const bool was_empty = queue.empty();
    // Only this channel's queue is trimmed, even though the byte total covers all channels; a
    // message over max_bytes drains the whole queue before being refused below.
    while (!queue.empty() && (queue.size() >= m_limits.max_messages || m_bytes + bytes > m_limits.max_bytes))
        drop_oldest(queue);
    if (bytes > m_limits.max_bytes)
        return false;  // larger than all the store may hold: not kept
    queue.push_back(Queued{std::move(message), bytes});
    m_bytes += bytes;
    return was_empty;
}

std::vector<Json> ChannelStore::take(const std::string& webview_label, std::uint32_t channel) {
    std::vector<Json> out;
    const auto it = m_channels.find(Key{webview_label, channel});
    if (it == m_channels.end())
        return out;
    out.reserve(it->second.size());
    for (auto& queued : it->second) {
        m_bytes -= queued.bytes;
        out.push_back(std::move(queued.message));
    }
    m_channels.erase(it);
    return out;
}

void ChannelStore::forget(const std::string& webview_label) {
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        if (it->first.first == webview_label) {
            for (const auto& queued : it->second)
                m_bytes -= queued.bytes;
            it = m_channels.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t ChannelStore::waiting(const std::string& webview_label, std::uint32_t channel) const {
    const auto it = m_channels.find(Key{webview_label, channel});
    return it == m_channels.end() ? 0 : it->second.size();
}

std::string channel_ready_script(std::uint32_t channel) {
    return "(function () { const i = window.__ORVANE_INTERNALS__; "
           "if (i && typeof i.channelReady === \"function\") i.channelReady(" +
           std::to_string(channel) + "); })();";
}

std::optional<CommandResult> ChannelCommands::handle(const Call& call) {
    if (call.command != "fetch")
        return std::nullopt;
    const auto id = TRY(u32_arg(call.args, "id"));
    Json list = Json::array();
    // The key comes from the caller's webview, never from the arguments, so a page cannot read
    // another webview's channels.
    for (auto& message : m_store->take(call.caller.webview_label, id))
        list.push(std::move(message));
    return reply(std::move(list));
}

}  // namespace orvane::access
