// The webview's answers to media requests, in a real webview on a private Xvfb display (no
// WebDriver: WebKit answers media requests itself for pages under automation). Scripts run by
// the program count as a user gesture, as a click does.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/GObjectPtr.h"
#include "app/MediaCapture.h"

namespace orvane::app {
namespace {

pid_t g_xvfb = 0;

// A private display, numbered by Xvfb itself, so parallel runs never meet.
class PrivateDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        g_xvfb = fork();
        if (g_xvfb == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "800x600x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[16] = {};
        ssize_t got = read(fds[0], number, sizeof number - 1);
        close(fds[0]);
        ASSERT_GT(got, 0) << "Xvfb did not start";
        const std::string display = ":" + std::string(number, strcspn(number, "\n"));
        setenv("DISPLAY", display.c_str(), 1);
        setenv("GDK_BACKEND", "x11", 1);
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        webkit_security_manager_register_uri_scheme_as_secure(
            webkit_web_context_get_security_manager(webkit_web_context_get_default()), "orvane");
    }
    void TearDown() override {
        if (g_xvfb > 0) {
            kill(g_xvfb, SIGTERM);
            waitpid(g_xvfb, nullptr, 0);
        }
    }
};

const auto* const g_display = ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

struct Run {
    GMainLoop* loop;
    std::string answer;
};

// Loads a page at `base` and asks for `constraints` there; the page's answer, or "timeout".
std::string ask(const char* base, const char* call) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    configure_media_capture(view, MockCapture::On);
    gtk_widget_show_all(window);

    Run run{g_main_loop_new(nullptr, FALSE), "timeout"};
    const std::string script = std::string("return await navigator.mediaDevices.") + call +
                               ".then((s) => { s.getTracks().forEach((t) => t.stop()); return 'granted'; },"
                               " (e) => e.name);";
    struct Load {
        std::string script;
        Run* run;
    } load{script, &run};
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer data) {
                         if (event != WEBKIT_LOAD_FINISHED)
                             return;
                         auto* l = static_cast<Load*>(data);
                         webkit_web_view_call_async_javascript_function(
                             v, l->script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                             +[](GObject* object, GAsyncResult* result, gpointer r) {
                                 auto* done = static_cast<Run*>(r);
                                 g_autoptr(GError) error = nullptr;
                                 JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                                     WEBKIT_WEB_VIEW(object), result, &error);
                                 if (value) {
                                     g_autofree char* text = jsc_value_to_string(value);
                                     done->answer = text;
                                     g_object_unref(value);
                                 } else {
                                     done->answer = std::string("error: ") + error->message;
                                 }
                                 g_main_loop_quit(done->loop);
                             },
                             l->run);
                     }),
                     &load);
    const guint timer = g_timeout_add_seconds(
        20, +[](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        run.loop);
    webkit_web_view_load_html(view, "<!doctype html><p>page</p>", base);
    g_main_loop_run(run.loop);
    if (run.answer != "timeout")
        g_source_remove(timer);
    gtk_widget_destroy(window);
    g_main_loop_unref(run.loop);
    return run.answer;
}

struct Case {
    const char* base;
    const char* call;
    const char* answer;
};

TEST(MediaCapture, the_interface_may_record_the_screen_and_nothing_else_is_granted) {
    constexpr const char* screen = "getDisplayMedia({ video: true })";
    const Case cases[] = {
        {"orvane://localhost/tools/pictoloom", screen, "granted"},
        {"orvane://localhost/", "getUserMedia({ video: true })", "NotAllowedError"},
        {"orvane://localhost/", "getUserMedia({ audio: true })", "NotAllowedError"},
        {"orvane://localhost.evil/", screen, "NotAllowedError"},
        {"http://127.0.0.1:9/", screen, "NotAllowedError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.call);
        EXPECT_EQ(ask(c.base, c.call), c.answer);
    }
}

}  // namespace
}  // namespace orvane::app
