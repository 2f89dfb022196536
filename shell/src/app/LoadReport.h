#pragma once

#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>

namespace orvane::app {

// The line the benchmark reads when a page has loaded: the monotonic time, to the nanosecond.
// Shared by the shell's bench build and the bare comparison window, so both report alike.
inline void report_load_finished(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("orvane-load-finished %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    std::fflush(stdout);
}

// Bench builds only: the first page's own milestones, in wall-clock milliseconds
// (performance.timeOrigin + the page's time), as "orvane-probe <name> <ms>" lines:
// "root" once #root has its first element, "fcp" at the first contentful paint, "load" at the
// load event. The bench compares them with the wall clock at the program's spawn.
inline constexpr const char* kStartupProbe = R"js(
(() => {
  if (window.top !== window || window.__orvaneProbe) return;
  window.__orvaneProbe = true;
  const post = (name, t) => window.webkit.messageHandlers.orvaneBench.postMessage(
    name + " " + (performance.timeOrigin + t).toFixed(3));
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (e.name === "first-contentful-paint") post("fcp", e.startTime);
    }).observe({ type: "paint", buffered: true });
  } catch (e) {}
  const filled = () => { const r = document.getElementById("root"); return r && r.firstElementChild; };
  new MutationObserver((_, observer) => {
    if (filled()) { post("root", performance.now()); observer.disconnect(); }
  }).observe(document, { childList: true, subtree: true });
  addEventListener("load", () => post("load", performance.now()));
})();
)js";

inline void install_startup_probe(WebKitWebView* view) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "orvaneBench", nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::orvaneBench",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer) -> gboolean {
                         if (jsc_value_is_string(value)) {
                             g_autofree char* text = jsc_value_to_string(value);
                             std::printf("orvane-probe %s\n", text);
                             std::fflush(stdout);
                         }
                         g_autoptr(JSCValue) done = jsc_value_new_null(jsc_value_get_context(value));
                         webkit_script_message_reply_return_value(reply, done);
                         return TRUE;
                     }),
                     nullptr);
    WebKitUserScript* script =
        webkit_user_script_new(kStartupProbe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

}  // namespace orvane::app
