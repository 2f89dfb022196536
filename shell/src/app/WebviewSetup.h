#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/GObjectPtr.h"

namespace orvane::app {

// Languages for WebKit from the process locale: "zh_CN.UTF-8" → "zh-CN"; "C" and "POSIX" dropped.
std::vector<std::string> preferred_languages(const char* const* locale_names);

// Preferred languages from the locale, and downloads into the user's download folder.
void configure_web_context(WebKitWebContext* context);

// Media may play without a user gesture.
GObjectPtr<WebKitWebsitePolicies> make_website_policies();

// Pinch zoom off, beyond Ctrl with the wheel and the zoom keys: every touchpad pinch is swallowed,
// and on a touch screen every finger after the first, since a second finger is what makes a touch
// pinch. One finger still scrolls and taps. One filter per view.
class ZoomGestureFilter {
public:
    bool swallows(const GdkEvent* event);

private:
    std::optional<const GdkEventSequence*> m_first;
    std::set<const GdkEventSequence*> m_swallowed;
};

struct PageHooks {
    std::string invoke_key;
    // The top frame of the local origin asked to close its window.
    std::function<void()> close_page;
};

// Settings, the injected scripts, new-window and file:// refusal, zoom keys and gestures, reload
// keys, permission prompts. `hooks` must outlive the view.
void configure_web_view(WebKitWebView* view, GtkWindow* window, const PageHooks* hooks);

// The first free "name", "name (1).ext", "name (2).ext" … in `folder`.
std::string unused_download_path(const std::string& folder, const std::string& suggested);

// The dialog shown when no webview can be made; returns once it is dismissed.
void show_missing_runtime_dialog();

}  // namespace orvane::app
