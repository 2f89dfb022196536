/*
 * Drives CommandBridge end to end through the fake shell: HTTP-like invocations go through handle,
 * JSON messages through handle_message. The tests pin what each stage answers, with exact status
 * codes and error texts: method, required headers, invoke key, path decoding and size limits, the
 * access check, then argument parsing and dispatch. A wrong key drops the request and writes one
 * log line. Later tests cover arguments sent in the payload header and its limit, and channel
 * stores that queue messages per webview and handler. A seeded random run checks that no input
 * crashes or hangs the bridge.
 */
#include <gtest/gtest.h>

#include <random>

#include "Fakes.h"
#include "lib/access/Encoding.h"

namespace orvane::access {
namespace {

using testing::kLocalMain;
using testing::TestShell;

// Twenty bytes, the length the wrong-key log line must report. TestShell uses the same text by
// default, so requests from post() carry the right key.
constexpr const char* kKey = "0123456789abcdefghij";

// Builds a valid request with the percent-encoded key as its path and headers in a fixed order
// that later tests reach by index: 0 Content-Type, 1 invoke key, 2 callback, 3 error, 4 Origin.
Invocation post(std::string key, std::string body = "{}", Caller caller = kLocalMain) {
    return Invocation{"POST",
                      "/" + percent_encode(key),
                      {{"Content-Type", "application/json"},
                       {"Orvane-Invoke-Key", kKey},
                       {"Orvane-Callback", "11"},
                       {"Orvane-Error", "12"},
                       {"Origin", "orvane://localhost"}},
                      std::move(body),
                      std::move(caller)};
}

// Removes each header with exactly this name. This comparison keeps case, although the bridge's
// own lookup does not.
Invocation without(Invocation inv, std::string_view header) {
    std::erase_if(inv.headers, [&](const auto& h) { return h.first == header; });
    return inv;
}

// A missing header reads as "<absent>", so a failed comparison shows it plainly instead of as an
// empty string.
std::string header(const BridgeAnswer& a, std::string_view name) {
    const std::string* value = find_header(a.headers, name);
    return value ? *value : "<absent>";
}

TEST(Bridge, answers_only_post_and_options) {
    TestShell shell;
    // Method names keep their case, so lower-case post is refused just like GET, and so is an
    // empty method.
    for (const char* method : {"GET", "PUT", "DELETE", "HEAD", "post", ""}) {
        Invocation inv = post("plugin:app|name");
        inv.method = method;
        const BridgeAnswer a = shell.bridge.handle(inv);
        EXPECT_EQ(a.status, 405) << method;
        EXPECT_EQ(a.body, "only POST and OPTIONS are allowed");
    }
    // A preflight needs no headers and no key. It gets 204 with an open CORS answer whose allowed
    // headers include the invoke key header.
    Invocation preflight{"OPTIONS", "/plugin%3Aapp%7Cname", {}, "", kLocalMain};
    const BridgeAnswer a = shell.bridge.handle(preflight);
    EXPECT_EQ(a.status, 204);
    EXPECT_EQ(header(a, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header(a, "Access-Control-Allow-Methods"), "POST, OPTIONS");
    EXPECT_NE(header(a, "Access-Control-Allow-Headers").find("Orvane-Invoke-Key"), std::string::npos);
}

TEST(Bridge, names_each_missing_header) {
    TestShell shell;
    // Each required header is left out in turn, and the 400 body must name that header.
    for (const char* name : {"Orvane-Invoke-Key", "Origin", "Orvane-Callback", "Orvane-Error"}) {
        const BridgeAnswer a = shell.bridge.handle(without(post("plugin:app|name"), name));
        EXPECT_EQ(a.status, 400) << name;
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.body, "missing " + std::string(name) + " header");
    }
    Invocation lower = post("plugin:app|name");
    for (auto& [name, value] : lower.headers)
        for (auto& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(shell.bridge.handle(lower).ok) << "header names are compared without case";
}

TEST(Bridge, drops_a_wrong_key_with_one_stderr_line_naming_both_keys) {
    AccessAuthority authority = AccessAuthority::create();
    // Built without BridgeOptions, so the log goes to standard error, which the test captures.
    CommandBridge bridge(authority, kKey);  // the default log: standard error
    Invocation inv = post("plugin:app|name");
    // Index 1 is the invoke key header in post(), and "wrong-key" is 9 bytes long, the count the
    // log line must report.
    inv.headers[1].second = "wrong-key";
    ::testing::internal::CaptureStderr();
    const BridgeAnswer a = bridge.handle(inv);
    const std::string err = ::testing::internal::GetCapturedStderr();

    // A dropped request gets nothing back: no body and no headers.
    EXPECT_TRUE(a.dropped());
    EXPECT_TRUE(a.body.empty());
    EXPECT_TRUE(a.headers.empty());
    // Exactly one newline means one log line per wrong key. The line carries the byte length of
    // each key after a # mark.
    ASSERT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("expected key #"), std::string::npos) << err;
    EXPECT_NE(err.find("received key #"), std::string::npos) << err;
    EXPECT_NE(err.find("(20 bytes)"), std::string::npos) << err;
    EXPECT_NE(err.find("(9 bytes)"), std::string::npos) << err;
    // The shell's own key is a secret: the line tells the keys apart without spelling it out.
    EXPECT_EQ(err.find(kKey), std::string::npos) << err;
}

TEST(Bridge, a_wrong_key_on_the_message_bridge_is_dropped_too) {
    TestShell shell;
    // The message bridge takes the key from the invokeKey field, drops a mismatch the same way,
    // and writes one line to TestShell's log.
    const BridgeAnswer a = shell.bridge.handle_message(
        R"({"cmd":"plugin:app|name","callback":1,"error":2,"payload":{},"invokeKey":"nope"})", kLocalMain);
    EXPECT_TRUE(a.dropped());
    EXPECT_EQ(shell.log.size(), 1u);
}

TEST(Bridge, runs_the_access_check_then_dispatches) {
    TestShell shell;
    // about:srcdoc is a remote origin even inside window main, so this caller gets only what
    // remote callers may do.
    const Caller remote{"main", "main", "about:srcdoc"};
    const Caller other_window{"settings", "settings", "orvane://localhost/"};
    struct Case {
        std::string key;
        Caller caller;
        bool ok;
        std::string body;
    };
    const Case cases[] = {
        {"plugin:window|title", kLocalMain, true, R"("Orvane AI 管理")"},
        {"plugin:app|version", kLocalMain, true, R"("1.2.0")"},
        {"plugin:window|title", remote, false, "Command plugin:window|title not allowed by ACL"},
        {"plugin:window|title",
         {"main", "main", "data:text/html,x"},
         false,
         "Command plugin:window|title not allowed by ACL"},
        {"plugin:window|title", other_window, false, "Command plugin:window|title not allowed by ACL"},
        {"plugin:window|close", kLocalMain, false, "Command plugin:window|close not allowed by ACL"},
        {"plugin:nosuch|thing", kLocalMain, false, "Command plugin:nosuch|thing not allowed by ACL"},
        {"plugin:tray|new", kLocalMain, false, "Command new not found"},
        {"greet", kLocalMain, false, "Command greet not found"},
        {"greet", remote, false, "Command greet not allowed by ACL"},
        // Never refused, whoever calls: it answers from the caller's own channels.
        {std::string(kChannelFetchCommand), remote, false,
         "invalid args `id`: expected a whole number from 0 to 4294967295"},
    };
    for (const auto& c : cases) {
        const BridgeAnswer a = shell.bridge.handle(post(c.key, "{}", c.caller));
        // Every call that reaches the access check gets status 200, refusals included, and success
        // or failure shows in ok and the Orvane-Response header. plugin:nosuch is refused, while
        // plugin:tray|new passes the check and then fails as not found. The fetch command passes
        // even for a remote caller and fails only because the body {} has no id.
        EXPECT_EQ(a.status, 200) << c.key;
        EXPECT_EQ(a.ok, c.ok) << c.key << " from " << c.caller.frame_url;
        EXPECT_EQ(header(a, "Orvane-Response"), c.ok ? "ok" : "error");
        EXPECT_EQ(a.body, c.body) << c.key;
    }
}

TEST(Bridge, reads_bodies_as_json_or_raw_bytes) {
    TestShell shell;
    BridgeAnswer a = shell.bridge.handle(post("plugin:path|join", R"({"paths":["a","b"]})"));
    EXPECT_EQ(a.body, R"("a/b")");
    EXPECT_EQ(a.content_type, "application/json");

    a = shell.bridge.handle(post("plugin:path|join", "{not json"));
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.body.starts_with("invalid args: invalid JSON at byte ")) << a.body;

    // With the body read as {}, the error comes from the handler's own check on the missing paths
    // field, not from the JSON parser.
    a = shell.bridge.handle(post("plugin:path|join", ""));
    EXPECT_EQ(a.body, "invalid args `paths`: expected a list of texts") << "an empty body is {}";

    // Four 0xff bytes sent as application/octet-stream reach image new as raw rgba with no width,
    // so the width check fails.
    Invocation bytes = post("plugin:image|new", std::string(4, '\xff'));
    bytes.headers[0].second = "application/octet-stream";
    a = shell.bridge.handle(bytes);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body, "invalid args `width`: expected a whole number from 0 to 4294967295")
        << "raw bytes are rgba";

    Invocation form = post("plugin:app|name", "a=1");
    // A multipart body is refused with 415.
    form.headers[0].second = "multipart/form-data; boundary=x";
    EXPECT_EQ(shell.bridge.handle(form).status, 415);

    // A refused call is not parsed at all.
    a = shell.bridge.handle(post("plugin:window|close", "{broken"));
    EXPECT_EQ(a.body, "Command plugin:window|close not allowed by ACL");
}

TEST(Bridge, refuses_malformed_paths_keys_ids_and_oversized_bodies) {
    TestShell shell;
    auto with_path = [](std::string path) {
        Invocation inv = post("x");
        inv.path = std::move(path);
        return inv;
    };
    // A truncated escape, a non-hex escape, a bare % and an empty key all give 400.
    for (const char* path : {"/plugin%3", "/plugin%G1app", "/%", "/"})
        EXPECT_EQ(shell.bridge.handle(with_path(path)).status, 400) << path;
    // These escapes decode to NUL, to invalid UTF-8 or to a newline: the path is well formed, but
    // the key it yields is refused.
    for (const char* path : {"/plugin%3Aapp%7Cname%00", "/%FF%FE", "/a%0Ab"})
        EXPECT_EQ(shell.bridge.handle(with_path(path)).body, "invalid command key") << path;
    // 2000 bytes is over the max_key_bytes of 1024 that TestShell sets.
    EXPECT_EQ(shell.bridge.handle(with_path("/" + std::string(2000, 'a'))).status, 400);

    // The callback id must be a whole number that fits in 32 bits. Empty, signed, non-numeric and
    // fractional ids are refused, and so is 99999999999, which is over 4294967295.
    for (const char* id : {"", "-1", "abc", "99999999999", "1.5"}) {
        Invocation inv = post("plugin:app|name");
        inv.headers[2].second = id;
        EXPECT_EQ(shell.bridge.handle(inv).body, "invalid Orvane-Callback header") << id;
    }
    // One byte over the 1 MiB max_body_bytes set by TestShell gives 413.
    EXPECT_EQ(shell.bridge.handle(post("plugin:app|name", std::string((1u << 20) + 1, ' '))).status, 413);
    EXPECT_TRUE(shell.bridge.handle(post("plugin:app|name")).ok)
        << "the path without a leading slash works too";
}

TEST(Bridge, serves_the_message_bridge_with_the_callers_origin_never_the_messages) {
    TestShell shell;
    // The message carries its own origin field claiming the local origin. The bridge must ignore
    // that field and judge by the caller's frame URL.
    const std::string message =
        R"({"cmd":"plugin:window|title","callback":1,"error":2,"payload":{},"invokeKey":")" +
        std::string(kKey) + R"(","origin":"orvane://localhost"})";
    BridgeAnswer a = shell.bridge.handle_message(message, kLocalMain);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.script_reply(),
              R"({"status":200,"ok":true,"contentType":"application/json","body":"\"Orvane AI 管理\""})");
    // The same message from a frame whose URL is the text null is refused, although the message
    // still claims the local origin.
    a = shell.bridge.handle_message(message, Caller{"main", "main", "null"});
    EXPECT_EQ(a.body, "Command plugin:window|title not allowed by ACL");

    // An empty text, a non-object, truncated JSON, and messages lacking the callback or error
    // fields all give 400.
    for (const char* bad : {"", "[]", "{", R"({"cmd":"plugin:app|name"})",
                            R"({"cmd":"plugin:app|name","callback":1,"invokeKey":"x"})"})
        EXPECT_EQ(shell.bridge.handle_message(bad, kLocalMain).status, 400) << bad;
}

TEST(Bridge, byte_answers_reach_the_message_bridge_as_base64) {
    TestShell shell;
    // A single rgba pixel, base64-encoded because the body is JSON.
    const std::string rgba = base64_encode(std::string("\x01\x02\x03\x04", 4));
    BridgeAnswer made =
        shell.bridge.handle(post("plugin:image|new", R"({"rgba":")" + rgba + R"(","width":1,"height":1})"));
    ASSERT_TRUE(made.ok) << made.body;
    // made.body is the new image's id as JSON, passed back here as rid.
    BridgeAnswer a = shell.bridge.handle(post("plugin:image|rgba", R"({"rid":)" + made.body + "}"));
    EXPECT_EQ(a.content_type, "application/octet-stream");
    EXPECT_EQ(a.body, std::string("\x01\x02\x03\x04", 4));
    // HTTP callers get the bytes as they are, but the script reply is JSON, so there the bytes
    // become base64 with an encoding field.
    EXPECT_NE(a.script_reply().find(R"("encoding":"base64","body":"AQIDBA==")"), std::string::npos)
        << a.script_reply();
}

// Random envelopes: whatever arrives, the bridge answers (or drops) without crashing or hanging.
TEST(Bridge, survives_hostile_random_input) {
    TestShell shell;
    // A fixed seed makes every run feed the same inputs, so a failure can be reproduced.
    std::mt19937 rng(20261215);
    // Pieces aimed at edge cases: broken escapes, invalid UTF-8, JSON NUL and lone-surrogate
    // escapes, numbers out of range, unbalanced brackets, 300 nested brackets, and field names
    // that the handlers read.
    const std::vector<std::string> fragments = {
        "plugin:",  "window",
        "|",        "title",
        "menu|new", "%",
        "%7C",      "%3A",
        "%00",      "%ff",
        "\xC3\x28", "\0",
        "\xff",     "{",
        "}",        "[",
        "]",        "\"",
        ":",        ",",
        "null",     "1e999",
        "-0",       "\\u0000",
        "\\ud800",  "rid",
        "items",    "kind",
        "Submenu",  "paths",
        "bytes",    "AAAA",
        "====",     std::string(300, '['),
        "\"\\",     "path",
    };
    const std::vector<std::string> keys = {
        "plugin:menu|new",
        "plugin:menu|append",
        "plugin:menu|remove_at",
        "plugin:path|join",
        "plugin:path|resolve",
        "plugin:image|new",
        "plugin:image|rgba",
        "plugin:event|listen",
        "plugin:event|emit",
        "plugin:window|title",
        "plugin:resources|close",
        "plugin:window|monitor_from_point",
        "plugin:path|resolve_directory",
    };
    // Joins rng() % max_parts pieces, so at most max_parts - 1 of them. Each piece is a random
    // byte one time in four, otherwise a fragment. max_parts must not be zero, since it is used as
    // a modulus.
    auto random_text = [&](std::size_t max_parts) {
        std::string out;
        const std::size_t n = rng() % max_parts;
        for (std::size_t i = 0; i < n; ++i) {
            if (rng() % 4 == 0)
                out.push_back(static_cast<char>(rng() % 256));
            else
                out += fragments[rng() % fragments.size()];
        }
        return out;
    };
    for (int i = 0; i < 3000; ++i) {
        Invocation inv = post(keys[rng() % keys.size()], random_text(24));
        // Cases 0 to 3 each break one part of an otherwise valid request: the path, one header's
        // value, one whole header, or the caller's frame URL. Cases 4 and 5 leave it intact, so a
        // third of the requests differ only in their random body.
        switch (rng() % 6) {
            case 0:
                inv.path = random_text(6);
                break;
            case 1:
                inv.headers[rng() % inv.headers.size()].second = random_text(4);
                break;
            case 2:
                inv.headers.erase(inv.headers.begin() + static_cast<long>(rng() % inv.headers.size()));
                break;
            case 3:
                inv.caller.frame_url = random_text(4);
                break;
            default:
                break;
        }
        const BridgeAnswer a = shell.bridge.handle(inv);
        // A request that is not dropped must still carry a status and a Content-Type header, and
        // its script reply must build.
        if (!a.dropped()) {
            EXPECT_GT(a.status, 0);
            EXPECT_NE(find_header(a.headers, "Content-Type"), nullptr);
            (void)a.script_reply();
        }
        // The message bridge's answer is not inspected: handling must only return.
        const BridgeAnswer m = shell.bridge.handle_message(random_text(24), kLocalMain);
        (void)m;
    }
    // Structured hostile arguments: valid JSON of odd shapes for every key.
    const std::vector<std::string> bodies = {
        R"({"rid":4294967295})",
        R"({"rid":-1})",
        R"({"rid":1e300})",
        R"({"items":[{"rid":1},{"kind":"Submenu","items":[{"kind":"Submenu"}]}]})",
        R"({"kind":"Submenu","items":[{"rid":1}]})",
        R"({"paths":[1,2]})",
        R"({"paths":["\u0000"]})",
        R"({"width":16384,"height":16384,"rgba":""})",
        R"({"event":"a b","handler":1})",
        R"({"x":"1","y":null})",
        R"({"directory":"../../etc"})",
        R"({"position":99999999999})",
        R"([])",
        R"(null)",
        R"("text")",
    };
    // These requests carry the right key, so valid JSON of any shape must get an answer, even an
    // error, and never be dropped.
    for (const auto& key : keys)
        for (const auto& body : bodies)
            EXPECT_FALSE(shell.bridge.handle(post(key, body)).dropped()) << key << " " << body;
}

}  // namespace
}  // namespace orvane::access

namespace orvane::access {
namespace {

// Only a byte-for-byte equal key matches. Prefixes, extensions, a trailing NUL, a changed first
// byte and a one-bit change in the middle are all refused.
TEST(InvokeKey, only_the_exact_key_matches) {
    const std::string key = kKey;
    struct Case {
        std::string received;
        bool match;
    };
    std::string changed = key;
    // Flips the lowest bit of the eighth character.
    changed[7] = static_cast<char>(changed[7] ^ 1);
    const Case cases[] = {
        {key, true},
        {"", false},
        {key.substr(0, key.size() - 1), false},
        {key.substr(0, 1), false},
        {key + "k", false},
        {key + std::string(1, '\0'), false},
        {changed, false},
        {"x" + key.substr(1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(invoke_key_matches(key, c.received), c.match) << "'" << c.received << "'";
    EXPECT_FALSE(invoke_key_matches("", "")) << "an empty key is no key";
}

// Sends an empty body and passes the arguments in the Orvane-Payload header, percent-encoded by
// the caller.
Invocation with_payload_header(std::string key, std::string header_value) {
    Invocation inv = post(std::move(key), "");
    inv.headers.emplace_back("Orvane-Payload", std::move(header_value));
    return inv;
}

TEST(Bridge, reads_arguments_from_the_payload_header_up_to_the_shared_limit) {
    TestShell shell;
    BridgeAnswer a = shell.bridge.handle(
        with_payload_header("plugin:path|join", percent_encode(R"({"paths":["管","b"]})")));
    EXPECT_EQ(a.body, R"("管/b")");

    // Exactly at the limit: arrives whole. One byte more: refused by name, never read as {}.
    const std::string around = percent_encode(R"({"paths":[""]})");
    // The fill is plain a bytes, which need no escaping, so it adds exactly its own length. This
    // makes the encoded header exactly kMaxArgumentsHeaderBytes long.
    const std::string fill(kMaxArgumentsHeaderBytes - around.size(), 'a');
    const std::string at_limit = percent_encode(R"({"paths":[")") + fill + percent_encode(R"("]})");
    ASSERT_EQ(at_limit.size(), kMaxArgumentsHeaderBytes);
    a = shell.bridge.handle(with_payload_header("plugin:path|join", at_limit));
    EXPECT_EQ(a.body, "\"" + fill + "\"");

    // One extra a puts the header one byte over: 4194305 against the limit of 4194304.
    const std::string over = percent_encode(R"({"paths":["a)") + fill + percent_encode(R"("]})");
    a = shell.bridge.handle(with_payload_header("plugin:path|join", over));
    EXPECT_EQ(a.status, 413);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body, "invalid args: " + arguments_too_large_message(kMaxArgumentsHeaderBytes + 1));
    EXPECT_EQ(a.body,
              "invalid args: the arguments are too large: 4194305 bytes percent-encoded, over the limit of "
              "4194304 bytes");
}

TEST(Bridge, refuses_a_malformed_payload_encoding_as_invalid_arguments) {
    TestShell shell;
    // A non-hex escape, a lone %, a truncated final escape, an escape with non-hex letters inside
    // braces, and a double % are all reported as malformed.
    for (const char* bad : {"%ZZ", "%", "%7B%22paths%22%3A%5B%5D%7", "{%zz}", "%%"}) {
        const BridgeAnswer a = shell.bridge.handle(with_payload_header("plugin:app|name", bad));
        EXPECT_EQ(a.status, 400) << bad;
        EXPECT_FALSE(a.ok) << bad;
        EXPECT_EQ(a.body, "invalid args: malformed percent-encoding in the Orvane-Payload header") << bad;
    }
    // An empty header is no arguments, as an empty body is.
    EXPECT_TRUE(shell.bridge.handle(with_payload_header("plugin:app|name", "")).ok);
}

TEST(Channels, keep_each_channels_messages_in_order_until_fetched) {
    // Judging by the cases below, a channel keeps at most three messages, and the whole store at
    // most 1000 bytes.
    ChannelStore store(ChannelStore::Limits{3, 1000});
    EXPECT_TRUE(store.push("main", 7, Json(1))) << "the first message tells the page";
    EXPECT_FALSE(store.push("main", 7, Json(2))) << "later ones wait for the same fetch";
    EXPECT_TRUE(store.push("main", 8, Json("other channel")));
    EXPECT_TRUE(store.push("side", 7, Json("other webview")));
    EXPECT_EQ(store.take("main", 7), (std::vector<Json>{Json(1), Json(2)}));
    EXPECT_TRUE(store.take("main", 7).empty());
    EXPECT_TRUE(store.push("main", 7, Json(3))) << "after a fetch the page is told again";

    // Past a limit the oldest messages go: by count, then by bytes over all channels.
    for (int i = 4; i <= 6; ++i)
        store.push("main", 7, Json(i));
    // Message 3 and then 4, 5 and 6 make four waiting messages, so the count limit drops 3, the
    // oldest.
    EXPECT_EQ(store.take("main", 7), (std::vector<Json>{Json(4), Json(5), Json(6)}));
    store.push("main", 9, Json(std::string(600, 'a')));
    store.push("main", 9, Json(std::string(600, 'b')));
    // Two 600-byte messages together exceed 1000 bytes, so the older one, the a-message, goes and
    // one is left waiting.
    EXPECT_EQ(store.waiting("main", 9), 1u);
    EXPECT_LE(store.bytes(), 1000u);
    store.push("main", 9, Json(std::string(2000, 'c')));  // larger than the store: not kept
    EXPECT_LE(store.bytes(), 1000u);

    // forget empties every channel of webview main and leaves the queue of webview side alone.
    store.forget("main");
    EXPECT_EQ(store.waiting("main", 8), 0u);
    EXPECT_EQ(store.take("side", 7), (std::vector<Json>{Json("other webview")}));
    EXPECT_EQ(store.bytes(), 0u);
}

TEST(Channels, a_listeners_events_are_fetched_through_the_bridge_in_order) {
    TestShell shell;
    // The store the built-in handlers read, taken here so the test can fill it from the
    // deliveries.
    ChannelStore& channels = *shell.handlers.channels;
    ASSERT_TRUE(shell.bridge.handle(post("plugin:event|listen", R"({"event":"tick","handler":5})")).ok);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(
            shell.bridge
                .handle(post("plugin:event|emit", R"({"event":"tick","payload":)" + std::to_string(i) + "}"))
                .ok);
    // TestShell only collects deliveries; here each one is pushed into the store by webview label
    // and handler id.
    for (const auto& delivery : shell.delivered)
        channels.push(delivery.webview_label, delivery.handler, delivery.message());

    // This caller is in window main but webview other. Channels are kept per webview, so it reads
    // nothing even though handler 5 has five messages.
    BridgeAnswer a = shell.bridge.handle(
        post("plugin:__channel__|fetch", R"({"id":5})", {"main", "other", "orvane://localhost/"}));
    EXPECT_EQ(a.body, "[]") << "another webview's caller reads nothing";
    a = shell.bridge.handle(post("plugin:__channel__|fetch", R"({"id":5})"));
    ASSERT_TRUE(a.ok) << a.body;
    auto list = parse_json(a.body);
    ASSERT_TRUE(list && list.value().is_array());
    ASSERT_EQ(list.value().as_array()->size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(*(*list.value().as_array())[static_cast<std::size_t>(i)].find("payload"), Json(i));
    // A second fetch finds the channel emptied by the first.
    EXPECT_EQ(shell.bridge.handle(post("plugin:__channel__|fetch", R"({"id":5})")).body, "[]");
    // The ready script calls channelReady with the channel id only when the page's internals
    // object exists and channelReady is a function on it.
    EXPECT_EQ(channel_ready_script(5),
              "(function () { const i = window.__ORVANE_INTERNALS__; if (i && typeof i.channelReady === "
              "\"function\") i.channelReady(5); })();");
}

}  // namespace
}  // namespace orvane::access
