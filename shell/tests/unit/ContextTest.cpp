/*
 * Tests the compiled application config, package record and default window icon, and the building
 * of the application context from fixture assets. The context is built on a dedicated thread with
 * a fixed stack through detail::run_context_thread. The thread tests measure the stack the body
 * really gets, turn a thrown exception into a one-line error, and report a failed thread creation
 * with a message and a nonzero code.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

#include "FixtureAssets.h"
#include "lib/Context.h"

namespace orvane {
namespace {

TEST(CompiledConfig, identity_build_and_bundle_values) {
    AppConfig c = compiled_app_config();
    EXPECT_EQ(c.product_name, "Orvane AI 管理");
    // Version compares as a three-part value, and text() joins the parts with dots.
    EXPECT_EQ(c.version, (Version{1, 2, 0}));
    EXPECT_EQ(c.version.text(), "1.2.0");
    EXPECT_EQ(c.identifier, "com.velmor.orvane-ai");
    EXPECT_EQ(c.dev_url, "http://localhost:5173/");
    EXPECT_EQ(c.frontend_dist, "../frontend/dist");
    // Optional settings left out of the compiled config are empty, which EXPECT_FALSE checks.
    EXPECT_FALSE(c.csp);
    EXPECT_FALSE(c.tray_icon);
    EXPECT_FALSE(c.webview_runtime_dir);
    EXPECT_FALSE(c.plugin_settings);
    EXPECT_FALSE(c.with_global_script);
    EXPECT_FALSE(c.page_isolation);
    EXPECT_EQ(c.bundle_icons,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                        "icons/icon.icns", "icons/icon.ico"}));
}

TEST(CompiledConfig, exactly_one_window_main_as_defined) {
    AppConfig c = compiled_app_config();
    ASSERT_EQ(c.windows.size(), 1u);
    // window() looks a window up by its label and gives nullptr for an unknown one.
    const WindowConfig* w = c.window("main");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(c.window("other"), nullptr);

    EXPECT_TRUE(w->create);
    EXPECT_EQ(w->url, "index.html");
    EXPECT_EQ(w->title, "Orvane AI 管理");
    EXPECT_EQ(w->width, 1440);
    EXPECT_EQ(w->height, 900);
    EXPECT_EQ(w->min_width, 1024);
    EXPECT_EQ(w->min_height, 700);
    EXPECT_FALSE(w->max_width);
    EXPECT_FALSE(w->max_height);
    EXPECT_FALSE(w->x);
    EXPECT_FALSE(w->y);
    EXPECT_FALSE(w->center);

    // The "!" entries are negated, so one loop can expect every entry in the table to be true.
    const std::pair<const char*, bool> flags[] = {
        {"resizable", w->resizable},
        {"maximizable", w->maximizable},
        {"minimizable", w->minimizable},
        {"closable", w->closable},
        {"decorations", w->decorations},
        {"shadow", w->shadow},
        {"visible", w->visible},
        {"focus", w->focus},
        {"focusable", w->focusable},
        {"generalAutofillEnabled", w->general_autofill_enabled},
        {"!fullscreen", !w->fullscreen},
        {"!maximized", !w->maximized},
        {"!transparent", !w->transparent},
        {"!alwaysOnTop", !w->always_on_top},
        {"!skipTaskbar", !w->skip_taskbar},
        {"!dragDropEnabled", !w->drag_drop_enabled},
        {"!zoomHotkeysEnabled", !w->zoom_hotkeys_enabled},
        {"!incognito", !w->incognito},
        {"!useHttpsScheme", !w->use_https_scheme},
    };
    for (const auto& [name, value] : flags)
        EXPECT_TRUE(value) << name;

    EXPECT_FALSE(w->theme);
    EXPECT_FALSE(w->devtools);
    EXPECT_FALSE(w->user_agent);
    EXPECT_FALSE(w->additional_browser_args);
    EXPECT_FALSE(w->data_directory);
    EXPECT_FALSE(w->proxy_url);
    EXPECT_FALSE(w->background_color);
}

TEST(CompiledConfig, package_record) {
    PackageInfo p = compiled_package_info();
    EXPECT_EQ(p.name, "Orvane AI 管理");
    EXPECT_EQ(p.version.text(), "1.2.0");
    EXPECT_EQ(p.authors, "pictoloom");
    EXPECT_EQ(p.description, "pictoloom - 本地版桌面应用");
    EXPECT_EQ(p.package_name, "plo-desktop");
}

TEST(CompiledConfig, default_window_icon_is_16_by_16_rgba) {
    Icon icon = compiled_default_window_icon();
    EXPECT_EQ(icon.width, 16u);
    EXPECT_EQ(icon.height, 16u);
    // 16 × 16 pixels × 4 bytes (RGBA) = 1024.
    ASSERT_EQ(icon.rgba.size(), 1024u);
    // A real picture: opaque in the middle, transparent in the rounded corner.
    const auto alpha = [&](unsigned x, unsigned y) { return icon.rgba[(y * 16 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(8, 8), 255);
    EXPECT_EQ(alpha(0, 0), 0);
}

TEST(GeneratedContext, holds_the_compiled_values_and_the_given_assets) {
    AppContext ctx = build_generated_context(fixture_assets());
    EXPECT_EQ(ctx.config.identifier, "com.velmor.orvane-ai");
    EXPECT_EQ(ctx.package.package_name, "plo-desktop");
    EXPECT_FALSE(ctx.app_icon);
    EXPECT_EQ(ctx.default_window_icon.rgba.size(), 1024u);
    // The context holds the same asset keys as the fixture it was built from.
    EXPECT_EQ(ctx.assets.keys(), fixture_assets().keys());
    EXPECT_TRUE(ctx.assets.get("/index.html"));
}

TEST(GeneratedContext, script_hashes_follow_the_script_files) {
    // sha256 of tests/fixtures/scripts/a.js and b.js, in file-name order
    auto hashes = fixture_assets().script_hashes();
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes[0], "sha256-LnDZjuWYK/opjjUpwIVRJwe3/VjI0L14+0ZYJrf3MNk=");
    EXPECT_EQ(hashes[1], "sha256-073D+06RYNpZ9PeItTEjPxqaXnHLhxrx+8bZxm6t6HQ=");
    EXPECT_EQ(build_generated_context(fixture_assets()).assets.script_hashes().size(), 2u);
}

TEST(ContextThread, builds_the_context_on_an_8_mib_stack) {
    std::size_t stack = 0;
    // The body reads its own thread's stack size with pthread_getattr_np before building the
    // context, so the stack actually given can be checked.
    auto result = detail::run_context_thread(
        [&stack] {
            pthread_attr_t attr;
            pthread_getattr_np(pthread_self(), &attr);
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
            return context_thread_body(fixture_assets());
        },
        kContextThreadStackSize);
    ASSERT_TRUE(result) << result.error().message;
    // 8 MiB = 8 × 1024 × 1024 = 8,388,608 bytes.
    EXPECT_EQ(stack, 8'388'608u);
    EXPECT_EQ(result.value().config.product_name, "Orvane AI 管理");

    // The public entry point must build the same context through the thread path.
    auto real = build_context_on_thread(fixture_assets());
    ASSERT_TRUE(real);
    EXPECT_EQ(real.value().assets.keys().size(), fixture_assets().keys().size());
}

TEST(ContextThread, a_failing_body_is_one_line_error) {
    // An exception thrown in the body becomes an error: a fixed prefix, then the exception's text,
    // all on one line.
    auto result = detail::run_context_thread([]() -> AppContext { throw std::runtime_error("boom"); },
                                             kContextThreadStackSize);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "the generated application context failed during its creation: boom");
    EXPECT_EQ(result.error().message.find('\n'), std::string::npos);
}

TEST(ContextThread, a_thread_that_cannot_be_created_names_the_stack) {
    // A stack no system can give makes thread creation fail.
    auto result = detail::run_context_thread([] { return AppContext{}; }, std::size_t{1} << 62);
    ASSERT_FALSE(result);
    // rfind(prefix, 0) == 0 checks that the message starts with the prefix; the system's reason
    // may follow it.
    EXPECT_EQ(result.error().message.rfind("unable to create thread with 8MiB stack: ", 0), 0u)
        << result.error().message;
    EXPECT_NE(result.error().code, 0);
}

}  // namespace
}  // namespace orvane
