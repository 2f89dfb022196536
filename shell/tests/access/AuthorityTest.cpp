/*
 * Tests the access layer's decisions: glob matching of labels and patterns, whether a URL counts
 * as the shell's local origin, and the default authority's allow or refuse answer for each command
 * key, window, webview and origin. Most tests are table-driven: a case array, then one loop that
 * checks every row and prints the inputs of a failing row. A hand-built authority shows that a
 * refusal beats a grant for the same key, that webview and remote URL patterns are honoured, and
 * that copied and moved authorities still answer.
 */
#include <gtest/gtest.h>

#include "lib/access/Authority.h"

namespace orvane::access {
namespace {

TEST(Glob, matches_stars_question_marks_and_literals) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // Star matches any run of text, including none, as "*" on empty text shows. Question mark
    // matches exactly one character, and "?" must match a three-byte UTF-8 character, so matching
    // steps by character rather than by byte. "a*b*c" fails on text without a final c.
    const Case cases[] = {
        {"main", "main", true},     {"main", "Main", false}, {"main", "main2", false},
        {"main", "", false},        {"*", "", true},         {"*", "anything", true},
        {"m*n", "main", true},      {"m*n", "mains", false}, {"ma?n", "main", true},
        {"ma?n", "man", false},     {"?", "管", true},       {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false}, {"**", "x", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(Origin, is_local_only_on_the_shells_own_origin) {
    struct Case {
        const char* url;
        bool local;
    };
    // Only scheme orvane with host exactly localhost, no port and no user part, is local. Scheme
    // and host compare without case, and any path, query or fragment may follow. A trailing
    // newline, a blob URL wrapping the local origin, and about frames all count as remote.
    const Case cases[] = {
        {"orvane://localhost", true},
        {"orvane://localhost/", true},
        {"orvane://localhost/tools/pictoloom?x=1#y", true},
        {"ORVANE://LocalHost/index.html", true},
        {"orvane://localhost:8080/", false},
        {"orvane://user@localhost/", false},
        {"orvane://localhost.example.com/", false},
        {"orvane://ipc/", false},
        {"http://localhost/", false},
        {"http://127.0.0.1:7001/", false},
        {"about:srcdoc", false},
        {"about:blank", false},
        {"null", false},
        {"data:text/html,<p>x</p>", false},
        {"blob:orvane://localhost/5f1c", false},
        {"", false},
        {"orvane://localhost/\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classify_origin(c.url).is_local(), c.local) << c.url;
}

TEST(Access, decides_each_call_by_key_window_webview_and_origin) {
    const AccessAuthority authority = AccessAuthority::create();
    const Origin local = Origin::local("orvane://localhost/");
    const Origin remote = Origin::remote("https://example.com/");
    struct Case {
        std::string key;
        std::string window;
        std::string webview;
        Origin origin;
        bool allowed;
    };
    // The window label decides, not the webview label: window main passes even from webview other,
    // while window settings with webview main is refused. greet passes from the local origin and
    // is only answered later as not found, and the channel fetch command passes from any window
    // and any origin.
    const Case cases[] = {
        {"plugin:window|title", "main", "main", local, true},
        {"plugin:app|version", "main", "other", local, true},  // the window pattern suffices
        {"plugin:window|title", "main", "main", remote, false},
        {"plugin:window|title", "settings", "main", local, false},  // "main" as a webview label is not enough
        {"plugin:window|close", "main", "main", local, false},
        {"plugin:window|set_title", "main", "main", local, false},
        {"plugin:window|set_size", "main", "main", local, false},
        {"plugin:window|set_position", "main", "main", local, false},
        {"plugin:window|minimize", "main", "main", local, false},
        {"plugin:window|start_dragging", "main", "main", local, false},
        {"plugin:webview|create_webview", "main", "main", local, false},
        {"plugin:nonexistent|title", "main", "main", local, false},
        {"plugin:window", "main", "main", local, false},
        {"plugin:Window|title", "main", "main", local, false},  // keys are case-sensitive
        {"plugin:tray|new", "main", "main", local, true},
        {"greet", "main", "main", local, true},  // no app commands: goes on to "not found"
        {"greet", "main", "main", remote, false},
        {std::string(kChannelFetchCommand), "other", "other", remote, true},
    };
    for (const auto& c : cases) {
        const AccessDecision decision = authority.check(c.key, c.window, c.webview, c.origin);
        EXPECT_EQ(decision.allowed(), c.allowed) << c.key << " from " << c.window << "/" << c.webview;
        // Refusals use one wording for unknown keys, keys in the wrong case and commands that are
        // simply not granted.
        if (!c.allowed) {
            EXPECT_EQ(decision.message, "Command " + c.key + " not allowed by ACL");
        }
    }
}

TEST(Access, resolves_to_the_grants_that_allow_the_call) {
    const AccessAuthority authority = AccessAuthority::create();
    // resolve yields the grants that allow the call, or an empty result when none do. The default
    // table has exactly one grant for window title, scoped to window main.
    const auto grants = authority.resolve("plugin:window|title", "main", "main", Origin::local());
    ASSERT_TRUE(grants);
    ASSERT_EQ(grants->size(), 1u);
    EXPECT_EQ(grants->front().windows, std::vector<std::string>{"main"});
    EXPECT_FALSE(authority.resolve("plugin:window|close", "main", "main", Origin::local()));
}

TEST(Access, honours_refusals_webview_patterns_and_remote_patterns) {
    GrantTable grants, refusals;
    // The title grant has only the webview pattern pre*, so webview preview-1 passes in any
    // window, while webview main in window main does not.
    grants["plugin:window|title"] = {CommandGrant{Origin::Kind::Local, {}, {}, {"pre*"}, std::nullopt}};
    grants["plugin:window|theme"] = {
        CommandGrant{Origin::Kind::Remote, {"https://*.example.com/*"}, {"main"}, {}, std::nullopt}};
    grants["plugin:app|name"] = {CommandGrant{Origin::Kind::Local, {}, {"*"}, {}, std::nullopt}};
    // A default-constructed refusal entry is enough to block app name, even though the grant above
    // allows it from every window.
    refusals["plugin:app|name"] = {CommandGrant{}};
    const AccessAuthority authority(build_manifests(), grants, refusals, true);

    EXPECT_TRUE(authority.check("plugin:window|title", "any", "preview-1", Origin::local()).allowed());
    EXPECT_FALSE(authority.check("plugin:window|title", "main", "main", Origin::local()).allowed());
    // A remote grant matches the page URL against its patterns: a.example.com fits the pattern,
    // another host does not, and a local origin does not satisfy a remote-only grant.
    EXPECT_TRUE(authority.check("plugin:window|theme", "main", "x", Origin::remote("https://a.example.com/p"))
                    .allowed());
    EXPECT_FALSE(
        authority.check("plugin:window|theme", "main", "x", Origin::remote("https://evil.com/")).allowed());
    EXPECT_FALSE(authority.check("plugin:window|theme", "main", "x", Origin::local()).allowed());
    EXPECT_FALSE(authority.check("plugin:app|name", "main", "main", Origin::local()).allowed());
    // With an application manifest, a local application command must resolve too.
    EXPECT_FALSE(authority.check("greet", "main", "main", Origin::local()).allowed());
}

TEST(Access, names_commands_that_are_not_found_by_their_bare_name) {
    // The not-found text drops the plugin prefix up to the first bar only, so plugin:a|b|c names
    // b|c. The not-allowed text keeps the full key.
    EXPECT_EQ(not_found_message("plugin:tray|new"), "Command new not found");
    EXPECT_EQ(not_found_message("plugin:a|b|c"), "Command b|c not found");
    EXPECT_EQ(not_found_message("greet"), "Command greet not found");
    EXPECT_EQ(not_allowed_message("plugin:window|close"), "Command plugin:window|close not allowed by ACL");
}

TEST(Access, copies_keep_their_own_lock) {
    const AccessAuthority original = AccessAuthority::create();
    // The copy, and then the object moved into from it, must each still answer checks with a lock
    // of its own.
    AccessAuthority copy = original;
    EXPECT_TRUE(copy.check("plugin:window|title", "main", "main", Origin::local()).allowed());
    AccessAuthority moved = std::move(copy);
    EXPECT_TRUE(moved.check("plugin:window|title", "main", "main", Origin::local()).allowed());
}

}  // namespace
}  // namespace orvane::access
