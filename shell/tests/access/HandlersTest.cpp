/*
 * Tests that drive each command group through the whole bridge, as a page would, and check the
 * exact answers. `call` packs a command key and JSON arguments into a POST `Invocation` and hands
 * it to `shell.bridge.handle`. It parses the answer body only when it is JSON, so error text and
 * raw bytes can be checked as plain text. `TestShell` supplies the fixed windows, monitors,
 * directories and user-dirs entries that the expected values come from, and it records delivered
 * events. The last test builds `MenuCommands` by hand with a recording `MenuPlatform` to see the
 * snapshot a popup hands to the platform.
 */
#include <gtest/gtest.h>

#include "Fakes.h"
#include "lib/access/Encoding.h"

namespace orvane::access {
namespace {

using testing::kLocalMain;
using testing::TestShell;

// Calls `key` with JSON `args` through the whole bridge; returns the answer's body as JSON
// (or the error text as a JSON string) with the outcome.
struct Outcome {
    // True when the bridge accepted the call; the other two fields are read with this in mind.
    bool ok;
    // Parsed body, set only for a successful answer typed application/json; otherwise it stays a
    // null Json.
    Json value;
    // Raw body: the JSON text, raw bytes, or the error message when `ok` is false.
    std::string text;
};

// The key is percent-encoded into the path, so "plugin:window|title" travels as
// "/plugin%3Awindow%7Ctitle". Callback and error ids, the invoke key and the origin are sent as
// headers. The caller defaults to the local page in window "main", which is what the grants allow.
Outcome call(TestShell& shell, std::string key, const Json& args = Json::object(),
             Caller caller = kLocalMain) {
    Invocation inv{"POST",
                   "/" + percent_encode(key),
                   {{"Content-Type", "application/json"},
                    {"Orvane-Invoke-Key", "0123456789abcdefghij"},
                    {"Orvane-Callback", "1"},
                    {"Orvane-Error", "2"},
                    {"Origin", "orvane://localhost"}},
                   args.dump(),
                   std::move(caller)};
    const BridgeAnswer a = shell.bridge.handle(inv);
    Outcome out{a.ok, Json(), a.body};
    // `.value()` on the parse means a JSON-typed answer that fails to parse stops the test instead
    // of passing with a null value.
    if (a.ok && a.content_type == "application/json")
        out.value = parse_json(a.body).value();
    return out;
}

// Builds a JSON object from pairs in the order given, so the test bodies read like the arguments a
// page would send.
Json obj(std::initializer_list<std::pair<std::string, Json>> members) {
    Json out = Json::object();
    for (const auto& [k, v] : members)
        out.set(k, v);
    return out;
}

// `bundle_type` answers JSON null, which the table states as a default-built `Json()`.
TEST(AppGroup, answers_the_applications_identity) {
    TestShell shell;
    const std::pair<const char*, Json> cases[] = {
        {"plugin:app|name", "Orvane AI 管理"},
        {"plugin:app|version", "1.2.0"},
        {"plugin:app|identifier", "com.velmor.orvane-ai"},
        {"plugin:app|orvane_version", std::string(kShellVersion)},
        {"plugin:app|bundle_type", Json()},
        {"plugin:app|supports_multiple_windows", true},
    };
    for (const auto& [key, expected] : cases) {
        const Outcome o = call(shell, key);
        EXPECT_TRUE(o.ok) << key << ": " << o.text;
        EXPECT_EQ(o.value, expected) << key;
    }
    // Registering handler 3 gives listener id 3; the first removal succeeds and the second fails
    // because that id is already gone.
    EXPECT_TRUE(call(shell, "plugin:app|register_listener", obj({{"event", "back"}, {"handler", 3}})).ok);
    EXPECT_TRUE(call(shell, "plugin:app|remove_listener", obj({{"event", "back"}, {"id", 3}})).ok);
    EXPECT_FALSE(call(shell, "plugin:app|remove_listener", obj({{"event", "back"}, {"id", 3}})).ok);
}

// Expectations compare the raw text, so key order and number form count: a scale factor of 1 must
// print as "1", not "1.0".
TEST(WindowGroup, reads_the_window_through_the_window_system) {
    TestShell shell;
    const std::pair<const char*, const char*> cases[] = {
        {"plugin:window|title", R"("Orvane AI 管理")"},
        {"plugin:window|inner_size", R"({"width":1440,"height":900})"},
        {"plugin:window|outer_position", R"({"x":100,"y":100})"},
        {"plugin:window|scale_factor", "1"},
        {"plugin:window|theme", R"("dark")"},
        {"plugin:window|is_focused", "true"},
        {"plugin:window|is_maximized", "false"},
        {"plugin:window|get_all_windows", R"(["main"])"},
        {"plugin:window|cursor_position", R"({"x":5,"y":-7})"},
        {"plugin:window|current_monitor",
         R"({"name":"DP-1","position":{"x":0,"y":0},"size":{"width":1920,"height":1080},)"
         R"("workArea":{"position":{"x":0,"y":32},"size":{"width":1920,"height":1048}},"scaleFactor":1})"},
    };
    for (const auto& [key, expected] : cases) {
        const Outcome o = call(shell, key);
        EXPECT_TRUE(o.ok) << key << ": " << o.text;
        EXPECT_EQ(o.text, expected) << key;
    }
    // In the fake layout x=2000 lies past DP-1's width of 1920 and falls on HDMI-1. x=-5 lies on
    // no monitor and answers null, not an error.
    EXPECT_EQ(call(shell, "plugin:window|monitor_from_point", obj({{"x", 2000}, {"y", 10}}))
                  .value.find("name")
                  ->dump(),
              R"("HDMI-1")");
    EXPECT_TRUE(call(shell, "plugin:window|monitor_from_point", obj({{"x", -5}, {"y", 10}})).value.is_null());
    EXPECT_EQ(call(shell, "plugin:window|available_monitors").value.as_array()->size(), 2u);

    // The toggle flips the fake window's state from the `false` read above, which the next call
    // confirms.
    EXPECT_TRUE(call(shell, "plugin:window|internal_toggle_maximize").ok);
    EXPECT_EQ(call(shell, "plugin:window|is_maximized").text, "true");

    // A `label` argument selects another window; an unknown label fails with a message that names
    // it.
    EXPECT_EQ(call(shell, "plugin:window|title", obj({{"label", "ghost"}})).text, "window not found: ghost");
    // `activity_name` is a granted key, yet it still fails in this shell.
    EXPECT_FALSE(call(shell, "plugin:window|activity_name").ok);
}

TEST(WebviewGroup, reads_the_webviews) {
    TestShell shell;
    EXPECT_EQ(call(shell, "plugin:webview|get_all_webviews").text,
              R"([{"label":"main","windowLabel":"main"}])");
    EXPECT_EQ(call(shell, "plugin:webview|webview_size").text, R"({"width":1440,"height":900})");
    EXPECT_EQ(call(shell, "plugin:webview|webview_position").text, R"({"x":0,"y":0})");
    // The devtools toggle fails, and this checks its error message.
    EXPECT_EQ(call(shell, "plugin:webview|internal_toggle_devtools").text,
              "the developer tools are not available in this build");
}

// Traced cases: "/a//b/./c/../d/" drops the doubled slash and ".", cancels "c/..", and keeps the
// trailing slash. ".." at the root is dropped, but leading ".." stays in relative paths. `join`
// skips empty pieces and does not restart at "/b/", so a/b/../c normalizes to "a/c". `resolve`
// restarts at "/etc" and starts relative input from the fake working directory.
TEST(PathGroup, does_posix_path_arithmetic) {
    struct Case {
        const char* command;
        const char* args;
        const char* answer;
    };
    const Case cases[] = {
        {"basename", R"({"path":"/home/ada/index.html"})", R"("index.html")"},
        {"basename", R"({"path":"/home/ada/index.html","ext":".html"})", R"("index")"},
        {"basename", R"({"path":"/home/ada/"})", R"("ada")"},
        {"basename", R"({"path":"/"})", R"("")"},
        {"dirname", R"({"path":"/home/ada/index.html"})", R"("/home/ada")"},
        {"dirname", R"({"path":"/home/ada/"})", R"("/home")"},
        {"dirname", R"({"path":"file"})", R"(".")"},
        {"dirname", R"({"path":"/file"})", R"("/")"},
        {"extname", R"({"path":"a/b.tar.gz"})", R"("gz")"},
        {"extname", R"({"path":"a/.bashrc"})", R"("")"},
        {"extname", R"({"path":"a/README"})", R"("")"},
        {"is_absolute", R"({"path":"/etc"})", "true"},
        {"is_absolute", R"({"path":"etc"})", "false"},
        {"normalize", R"({"path":"/a//b/./c/../d/"})", R"("/a/b/d/")"},
        {"normalize", R"({"path":"/../../x"})", R"("/x")"},
        {"normalize", R"({"path":"../a/../../b"})", R"("../../b")"},
        {"normalize", R"({"path":""})", R"(".")"},
        {"join", R"({"paths":["a","","/b/","../c"]})", R"("a/c")"},
        {"join", R"({"paths":[]})", R"(".")"},
        {"resolve", R"({"paths":["x","/etc","y/../z"]})", R"("/etc/z")"},
        {"resolve", R"({"paths":["src"]})", R"("/home/ada/work/src")"},
        {"resolve_directory", R"({"directory":"app_data"})",
         R"("/home/ada/.local/share/com.velmor.orvane-ai")"},
        {"resolve_directory", R"({"directory":"app_log","path":"today.log"})",
         R"("/home/ada/.local/share/com.velmor.orvane-ai/logs/today.log")"},
        {"resolve_directory", R"({"directory":"app_cache"})", R"("/home/ada/.cache/com.velmor.orvane-ai")"},
        {"resolve_directory", R"({"directory":"app_config"})", R"("/home/ada/.config/com.velmor.orvane-ai")"},
        {"resolve_directory", R"({"directory":"download"})", R"("/home/ada/下载")"},
        {"resolve_directory", R"({"directory":"runtime"})", R"("/run/user/1000")"},
        {"resolve_directory", R"({"directory":"temp"})", R"("/tmp")"},
    };
    TestShell shell;
    for (const auto& c : cases) {
        const Outcome o = call(shell, std::string("plugin:path|") + c.command, parse_json(c.args).value());
        EXPECT_TRUE(o.ok) << c.command << " " << c.args << ": " << o.text;
        EXPECT_EQ(o.text, c.answer) << c.command << " " << c.args;
    }
    // Each failing call is refused outright rather than answered with an empty path.
    const std::pair<const char*, const char*> failures[] = {
        {"resolve_directory", R"({"directory":"picture"})"},  // no such entry in user-dirs.dirs
        {"resolve_directory", R"({"directory":"Windows"})"},
        {"basename", R"({"path":"a\u0000b"})"},
        {"join", R"({"paths":"a"})"},
    };
    for (const auto& [command, args] : failures)
        EXPECT_FALSE(call(shell, std::string("plugin:path|") + command, parse_json(args).value()).ok) << args;
}

// Entries under "$HOME" take the given home, and absolute values are kept as written, trailing
// slash included. Unquoted or relative values are dropped, as are comments. Keys lose their XDG_
// prefix and _DIR suffix.
TEST(PathGroup, reads_user_dirs_files) {
    const auto dirs = parse_user_dirs(
        "# comment\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\nXDG_MUSIC_DIR=\"/srv/music/\"\nXDG_BAD_DIR=relative\n"
        "XDG_PICTURES_DIR=\"pics\"\n",
        "/home/ada");
    EXPECT_EQ(dirs,
              (std::map<std::string, std::string>{{"DESKTOP", "/home/ada/桌面"}, {"MUSIC", "/srv/music/"}}));
}

// The second listener is scoped to window "other", and the two listen calls must return distinct
// ids.
TEST(EventGroup, delivers_to_listeners_until_they_unlisten) {
    TestShell shell;
    const Outcome first = call(shell, "plugin:event|listen", obj({{"event", "build:done"}, {"handler", 41}}));
    const Outcome second = call(shell, "plugin:event|listen",
                                obj({{"event", "build:done"},
                                     {"handler", 42},
                                     {"target", obj({{"kind", "Window"}, {"label", "other"}})}}));
    ASSERT_TRUE(first.ok && second.ok) << first.text << second.text;
    EXPECT_NE(first.value, second.value);

    EXPECT_TRUE(
        call(shell, "plugin:event|emit", obj({{"event", "build:done"}, {"payload", obj({{"n", 1}})}})).ok);
    // A plain emit reaches both listeners whatever their target, in listen order.
    ASSERT_EQ(shell.delivered.size(), 2u);
    EXPECT_EQ(shell.delivered[0].handler, 41u);
    EXPECT_EQ(shell.delivered[0].webview_label, "main");
    // The delivered message carries the listener's own id from `listen`, not a per-emit id.
    EXPECT_EQ(shell.delivered[0].message().dump(),
              R"({"event":"build:done","id":)" + first.value.dump() + R"(,"payload":{"n":1}})");

    shell.delivered.clear();
    const Json to_main = obj({{"kind", "Window"}, {"label", "main"}});
    EXPECT_TRUE(call(shell, "plugin:event|emit_to", obj({{"event", "build:done"}, {"target", to_main}})).ok);
    ASSERT_EQ(shell.delivered.size(), 1u) << "the listener for window 'other' is left out";
    EXPECT_EQ(shell.delivered[0].handler, 41u);

    shell.delivered.clear();
    EXPECT_TRUE(
        call(shell, "plugin:event|unlisten", obj({{"event", "build:done"}, {"eventId", first.value}})).ok);
    // After unlisten only handler 42 remains. The direct `emit` on the handlers' event hub returns
    // how many listeners it reached.
    EXPECT_TRUE(call(shell, "plugin:event|emit", obj({{"event", "build:done"}})).ok);
    ASSERT_EQ(shell.delivered.size(), 1u);
    EXPECT_EQ(shell.delivered[0].handler, 42u);
    EXPECT_EQ(shell.handlers.events->emit("build:done", Json()), 1u);

    // Empty names, spaces, angle brackets and quotes are refused as event names.
    for (const char* bad : {"", "a b", "<script>", "x\"y"})
        EXPECT_FALSE(call(shell, "plugin:event|emit", obj({{"event", bad}})).ok) << bad;
}

TEST(ImageGroup, keeps_rgba_and_size_through_a_resource_handle) {
    TestShell shell;
    // Eight bytes make two RGBA pixels, which matches width 2 by height 1.
    const std::string pixels("\x10\x20\x30\xff\x40\x50\x60\x80", 8);
    const Outcome made =
        call(shell, "plugin:image|new", obj({{"rgba", base64_encode(pixels)}, {"width", 2}, {"height", 1}}));
    ASSERT_TRUE(made.ok) << made.text;
    EXPECT_EQ(call(shell, "plugin:image|size", obj({{"rid", made.value}})).text, R"({"width":2,"height":1})");
    // `rgba` answers the raw bytes rather than JSON, so they are compared through `text`.
    EXPECT_EQ(call(shell, "plugin:image|rgba", obj({{"rid", made.value}})).text, pixels);

    // Closing frees the resource id: later use fails, and a second close fails too.
    EXPECT_TRUE(call(shell, "plugin:resources|close", obj({{"rid", made.value}})).ok);
    EXPECT_FALSE(call(shell, "plugin:image|size", obj({{"rid", made.value}})).ok);
    EXPECT_FALSE(call(shell, "plugin:resources|close", obj({{"rid", made.value}})).ok);

    // Width 3 by height 1 needs 12 bytes, so the 8 given are refused; "!!" is not valid base64.
    EXPECT_FALSE(
        call(shell, "plugin:image|new", obj({{"rgba", base64_encode(pixels)}, {"width", 3}, {"height", 1}}))
            .ok);
    EXPECT_FALSE(call(shell, "plugin:image|new", obj({{"rgba", "!!"}, {"width", 1}, {"height", 1}})).ok);
    EXPECT_EQ(call(shell, "plugin:image|from_bytes", obj({{"bytes", "iVBORw0KGgo="}})).text,
              "image decoding is not available");
}

// Items given inline to `append` each become their own resource, and `items` lists them with their
// rids.
TEST(MenuGroup, builds_a_menu_model_of_resources) {
    TestShell shell;
    const Outcome menu = call(shell, "plugin:menu|new", obj({{"kind", "Menu"}, {"id", "top"}}));
    ASSERT_TRUE(menu.ok) << menu.text;
    const Json rid = *menu.value.find("rid");
    const Json items =
        Json::Array{obj({{"kind", "MenuItem"}, {"id", "open"}, {"text", "打开"}, {"accelerator", "Ctrl+O"}}),
                    obj({{"kind", "Check"}, {"id", "wrap"}, {"text", "Wrap"}, {"checked", true}}),
                    obj({{"kind", "Predefined"}, {"item", "Separator"}})};
    ASSERT_TRUE(call(shell, "plugin:menu|append", obj({{"rid", rid}, {"items", items}})).ok);

    Outcome listed = call(shell, "plugin:menu|items", obj({{"rid", rid}}));
    ASSERT_EQ(listed.value.as_array()->size(), 3u);
    const Json wrap = (*listed.value.as_array())[1];
    EXPECT_EQ(*wrap.find("kind"), Json("Check"));
    EXPECT_EQ(call(shell, "plugin:menu|is_checked", obj({{"rid", *wrap.find("rid")}})).text, "true");
    EXPECT_TRUE(
        call(shell, "plugin:menu|set_checked", obj({{"rid", *wrap.find("rid")}, {"checked", false}})).ok);
    EXPECT_EQ(call(shell, "plugin:menu|is_checked", obj({{"rid", *wrap.find("rid")}})).text, "false");
    EXPECT_EQ(call(shell, "plugin:menu|get", obj({{"rid", rid}, {"id", "open"}})).value.find("id")->dump(),
              R"("open")");

    const Outcome removed = call(shell, "plugin:menu|remove_at", obj({{"rid", rid}, {"position", 0}}));
    EXPECT_EQ(*removed.value.find("id"), Json("open"));
    EXPECT_EQ(call(shell, "plugin:menu|items", obj({{"rid", rid}})).value.as_array()->size(), 2u);
    // A position past the end answers null rather than failing.
    EXPECT_TRUE(call(shell, "plugin:menu|remove_at", obj({{"rid", rid}, {"position", 9}})).value.is_null());
    // The removed item lives on as its own resource.
    EXPECT_EQ(call(shell, "plugin:menu|text", obj({{"rid", *removed.value.find("rid")}})).text, R"("打开")");

    // An existing item is inserted by rid alone; position 1 puts "open" second, behind "wrap".
    EXPECT_TRUE(call(shell, "plugin:menu|insert",
                     obj({{"rid", rid},
                          {"items", Json::Array{obj({{"rid", *removed.value.find("rid")}})}},
                          {"position", 1}}))
                    .ok);
    listed = call(shell, "plugin:menu|items", obj({{"rid", rid}}));
    EXPECT_EQ(*(*listed.value.as_array())[1].find("id"), Json("open"));
    // With three items, position 7 is refused even though the list to insert is empty.
    EXPECT_FALSE(
        call(shell, "plugin:menu|insert", obj({{"rid", rid}, {"items", Json::Array{}}, {"position", 7}})).ok);
}

// After B is placed in A, putting A in B would make a cycle. Both that and A inside A fail with
// the same message.
TEST(MenuGroup, refuses_a_menu_inside_itself_and_needs_a_platform_to_show) {
    TestShell shell;
    const Json outer =
        *call(shell, "plugin:menu|new", obj({{"kind", "Submenu"}, {"text", "A"}})).value.find("rid");
    const Json inner =
        *call(shell, "plugin:menu|new", obj({{"kind", "Submenu"}, {"text", "B"}})).value.find("rid");
    ASSERT_TRUE(call(shell, "plugin:menu|append",
                     obj({{"rid", outer}, {"items", Json::Array{obj({{"rid", inner}})}}}))
                    .ok);
    EXPECT_EQ(call(shell, "plugin:menu|append",
                   obj({{"rid", inner}, {"items", Json::Array{obj({{"rid", outer}})}}}))
                  .text,
              "a menu cannot hold itself");
    EXPECT_EQ(call(shell, "plugin:menu|append",
                   obj({{"rid", outer}, {"items", Json::Array{obj({{"rid", outer}})}}}))
                  .text,
              "a menu cannot hold itself");
    // Without a menu platform, `popup` fails, while `set_as_help_menu_for_nsapp` still succeeds.
    // `create_default` yields a menu of two items.
    EXPECT_EQ(call(shell, "plugin:menu|popup", obj({{"rid", outer}})).text, "menus are not available");
    EXPECT_TRUE(call(shell, "plugin:menu|set_as_help_menu_for_nsapp", obj({{"rid", outer}})).ok);
    const Outcome fallback = call(shell, "plugin:menu|create_default");
    ASSERT_TRUE(fallback.ok) << fallback.text;
    EXPECT_EQ(call(shell, "plugin:menu|items", obj({{"rid", *fallback.value.find("rid")}}))
                  .value.as_array()
                  ->size(),
              2u);
}

// Keeps the last popup's snapshot, window and position so the test can inspect what `MenuCommands`
// handed over. The other calls succeed without recording anything.
class RecordingMenus final : public MenuPlatform {
public:
    Result<void> popup(const MenuSnapshot& menu, std::string_view window,
                       std::optional<PixelPosition> at) override {
        shown = menu;
        this->window = std::string(window);
        this->at = at;
        return ok();
    }
    Result<void> set_window_menu(const MenuSnapshot&, std::string_view) override { return ok(); }
    Result<void> set_app_menu(const MenuSnapshot&) override { return ok(); }
    MenuSnapshot shown;
    std::string window;
    std::optional<PixelPosition> at;
};

// `handle` answers an optional result; the empty optional at the end marks a command name this
// group does not know.
TEST(MenuGroup, pops_up_a_snapshot_through_the_platform) {
    auto table = std::make_shared<ResourceTable>();
    auto platform = std::make_shared<RecordingMenus>();
    MenuCommands menus(table, platform);
    const Json args =
        parse_json(R"({"kind":"Menu","items":[{"kind":"MenuItem","id":"a","text":"A","enabled":false},
                                   {"kind":"Submenu","text":"S","items":[{"kind":"Predefined","item":"Copy"}]}]})")
            .value();
    const std::optional<std::string> no_raw;
    auto made = menus.handle(Call{"new", args, no_raw, kLocalMain});
    ASSERT_TRUE(made && made->has_value());
    // No window label is passed, so the popup goes to the caller's window, "main".
    const Json popup_args = Json::object()
                                .set("rid", *made->value().json.find("rid"))
                                .set("at", Json::object().set("x", 3).set("y", 4));
    auto shown = menus.handle(Call{"popup", popup_args, no_raw, kLocalMain});
    ASSERT_TRUE(shown && shown->has_value()) << shown->error().message;
    EXPECT_EQ(platform->window, "main");
    ASSERT_TRUE(platform->at);
    EXPECT_EQ(platform->at->x, 3);
    // The snapshot keeps the nested structure: the submenu's predefined Copy item and the disabled
    // flag of the first item.
    ASSERT_EQ(platform->shown.items.size(), 2u);
    EXPECT_FALSE(platform->shown.items[0].enabled);
    EXPECT_EQ(platform->shown.items[1].items[0].predefined, "Copy");
    EXPECT_FALSE(menus.handle(Call{"no_such_command", args, no_raw, kLocalMain}));
}

}  // namespace
}  // namespace orvane::access
