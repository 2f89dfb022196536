#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "lib/access/Bridge.h"

namespace orvane::app {

// The still percent-encoded path of orvane://ipc/<path>[?…][#…]; empty when there is none.
std::string raw_path(std::string_view uri);

// A request to the bridge's address as an invocation: method, path and headers as WebKit
// received them, and the caller's origin from the request's Origin header, which WebKit sets and
// a page cannot ("null" for an opaque origin, or when absent). The body is never read.
access::Invocation invocation_from_request(WebKitURISchemeRequest* request, const std::string& window_label);

// Finishes the request with the bridge's answer.
void respond(WebKitURISchemeRequest* request, const access::BridgeAnswer& answer);

// A script message's reply, owned: unanswered, it is let go without an answer when dropped.
class ScriptReply {
public:
    explicit ScriptReply(WebKitScriptMessageReply* reply) : m_reply(webkit_script_message_reply_ref(reply)) {}
    ~ScriptReply() { reset(); }
    ScriptReply(ScriptReply&& other) noexcept : m_reply(other.m_reply) { other.m_reply = nullptr; }
    ScriptReply& operator=(ScriptReply&& other) noexcept {
        if (this != &other) {
            reset();
            m_reply = other.m_reply;
            other.m_reply = nullptr;
        }
        return *this;
    }
    ScriptReply(const ScriptReply&) = delete;
    ScriptReply& operator=(const ScriptReply&) = delete;

    // Answers with a text in the calling script's context; the reply is used up.
    void answer(JSCContext* context, const std::string& text);
    // Fails the call with `message`; the reply is used up.
    void fail(const char* message);

private:
    void reset() {
        if (m_reply)
            webkit_script_message_reply_unref(m_reply);
        m_reply = nullptr;
    }

    WebKitScriptMessageReply* m_reply;
};

}  // namespace orvane::app
