#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "lib/access/AppCommands.h"
#include "lib/access/Bridge.h"
#include "lib/access/EventCommands.h"
#include "lib/access/MenuCommands.h"
#include "lib/access/PathCommands.h"
#include "lib/access/Resources.h"
#include "lib/access/WindowCommands.h"

namespace orvane::access {

// What the platform layer hands to the built-in handlers. Null decoder or menu platform: those
// commands fail with a clear text.
struct BuiltinServices {
    AppInfo app;
    PathEnvironment paths;
    std::shared_ptr<WindowFacts> windows;
    EventSink deliver_event;
    std::shared_ptr<ImageDecoder> images;
    std::shared_ptr<MenuPlatform> menus;
};

struct BuiltinHandlers {
    std::shared_ptr<ResourceTable> resources;
    std::shared_ptr<EventCommands> events;  // also for the shell's own events
};

// Registers the handlers of path, event, window, webview, app, resources, image and menu
// (none for tray) with `bridge`.
BuiltinHandlers install_builtin_handlers(CommandBridge& bridge, BuiltinServices services);

// The placeholder in the injected scripts that the shell replaces with the invoke key.
inline constexpr std::string_view kInvokeKeyPlaceholder = "__ORVANE_INVOKE_KEY__";

// `script` with every placeholder replaced by the key as a quoted script string.
std::string render_page_script(std::string_view script, std::string_view invoke_key);

}  // namespace orvane::access
