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

#include "app/MediaCapture.h"

namespace orvane::app {
namespace {

// Pid of the Xvfb child started by PrivateDisplay::SetUp. It stays 0 when SetUp never forks, and a
// failed fork leaves -1; TearDown's `> 0` check skips both.
pid_t g_xvfb = 0;

// A private display, numbered by Xvfb itself, so parallel runs never meet.
class PrivateDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        int fds[2];
        // The pipe returns the display number. With -displayfd, Xvfb picks a free number itself
        // and writes it to that descriptor once it accepts connections, so the read below also
        // waits for the server to be ready.
        ASSERT_EQ(pipe(fds), 0);
        g_xvfb = fork();
        if (g_xvfb == 0) {
            // The child keeps only the write end. If exec fails, `_exit(127)` ends it without
            // running the parent's exit handlers, and the parent's read then sees end of file.
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "800x600x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent drops its copy of the write end. Otherwise read would block forever, rather
        // than return 0, if Xvfb exits without writing.
        close(fds[1]);
        char number[16] = {};
        // One byte of the 16 is left zero so `number` stays terminated for strcspn. Xvfb ends the
        // number with a newline, so "42\n" becomes the display ":42".
        ssize_t got = read(fds[0], number, sizeof number - 1);
        close(fds[0]);
        ASSERT_GT(got, 0) << "Xvfb did not start";
        const std::string display = ":" + std::string(number, strcspn(number, "\n"));
        // These variables are set before gtk_init_check, which reads DISPLAY and GDK_BACKEND when
        // it connects.
        setenv("DISPLAY", display.c_str(), 1);
        setenv("GDK_BACKEND", "x11", 1);
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        webkit_security_manager_register_uri_scheme_as_secure(
            webkit_web_context_get_security_manager(webkit_web_context_get_default()), "orvane");
    }
    void TearDown() override {
        // Stops Xvfb after all tests and reaps it, so no child process is left behind.
        if (g_xvfb > 0) {
            kill(g_xvfb, SIGTERM);
            waitpid(g_xvfb, nullptr, 0);
        }
    }
};

// Registering during static initialisation makes gtest run SetUp before any test in this binary.
// The returned pointer is kept only so the call has somewhere to go.
const auto* const g_display = ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

// State shared by ask() and its callbacks: the script to run once the page loads, the loop to
// stop, and the answer, which stays "timeout" if no callback sets it.
struct Ask {
    std::string script;
    GMainLoop* loop;
    std::string answer = "timeout";
};

// Stores the script's result as text, or "error: " plus the message when the call itself failed.
// It then quits the loop so that ask() can return.
void on_answer(GObject* view, GAsyncResult* result, gpointer data) {
    auto* ask = static_cast<Ask*>(data);
    g_autoptr(GError) error = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value) {
        g_autofree char* text = jsc_value_to_string(value);
        ask->answer = text;
        g_object_unref(value);
    } else {
        ask->answer = std::string("error: ") + error->message;
    }
    g_main_loop_quit(ask->loop);
}

// Only the finished load runs the script; the earlier load events return at once.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    auto* ask = static_cast<Ask*>(data);
    webkit_web_view_call_async_javascript_function(view, ask->script.c_str(), -1, nullptr, nullptr, nullptr,
                                                   nullptr, on_answer, ask);
}

// Fires once after 20 seconds without an answer. Returning G_SOURCE_REMOVE drops the source, which
// is why ask() removes the timer only when an answer came.
gboolean on_timeout(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

// Loads a page at `base`, calls `call` there as the page would, and returns the page's answer:
// "granted", the error's name, or "timeout".
std::string ask(const char* base, const char* call) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // Media capture is configured before the page loads, so the page's request goes through this
    // setup.
    configure_media_capture(view, MockCapture::On);
    gtk_widget_show_all(window);

    // The script stops every track it gets, so no capture stays open between cases. It resolves to
    // 'granted' or to the rejection's error name, for example "NotAllowedError".
    Ask ask{std::string("return await navigator.mediaDevices.") + call +
                ".then((s) => { s.getTracks().forEach((t) => t.stop()); return 'granted'; }, (e) => e.name);",
            g_main_loop_new(nullptr, FALSE)};
    // Passing `&ask` works because the loop runs inside this frame and the view is destroyed
    // before the function returns.
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &ask);
    const guint timer = g_timeout_add_seconds(20, on_timeout, ask.loop);
    // The base URI sets the page's origin, which is what the test cases vary.
    webkit_web_view_load_html(view, "<!doctype html><p>page</p>", base);
    g_main_loop_run(ask.loop);
    if (ask.answer != "timeout")
        g_source_remove(timer);
    gtk_widget_destroy(window);
    g_main_loop_unref(ask.loop);
    return ask.answer;
}

struct Case {
    const char* base;
    const char* call;
    const char* answer;
};

// Only display capture from the pictoloom tool page is granted. Camera and microphone, a host that
// merely starts like localhost, and an http origin are all refused.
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
