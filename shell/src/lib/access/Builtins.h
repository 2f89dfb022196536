#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "lib/access/AppCommands.h"
#include "lib/access/Bridge.h"
#include "lib/access/Channels.h"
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
    std::shared_ptr<ChannelStore> channels;
};

// Registers the handlers of path, event, window, webview, app, resources, image and menu
// (none for tray), then the channel mechanism, with `bridge`.
BuiltinHandlers install_builtin_handlers(CommandBridge& bridge, BuiltinServices services);

// The placeholders in the injected scripts: the invoke key and the argument limit.
inline constexpr std::string_view kInvokeKeyPlaceholder = "__ORVANE_INVOKE_KEY__";
inline constexpr std::string_view kMaxArgumentsPlaceholder = "__ORVANE_MAX_ARGS_BYTES__";

// Whether the script needs the key (it is then given only to documents of the local origin).
bool needs_invoke_key(std::string_view script);

// `script` with the key as a quoted script string (null: no key) and the limit
// kMaxArgumentsHeaderBytes in place of the placeholders.
std::string render_page_script(std::string_view script, std::optional<std::string_view> invoke_key);

}  // namespace orvane::access
