#include "lib/access/Builtins.h"

namespace orvane::access {

BuiltinHandlers install_builtin_handlers(CommandBridge& bridge, BuiltinServices services) {
    BuiltinHandlers out;
    out.resources = std::make_shared<ResourceTable>();
    out.events = std::make_shared<EventCommands>(std::move(services.deliver_event));
    bridge.register_handler("path", std::make_shared<PathCommands>(std::move(services.paths)));
    bridge.register_handler("event", out.events);
    bridge.register_handler("window", std::make_shared<WindowCommands>(services.windows));
    bridge.register_handler("webview", std::make_shared<WebviewCommands>(services.windows));
    bridge.register_handler("app", std::make_shared<AppCommands>(std::move(services.app)));
    bridge.register_handler("resources", std::make_shared<ResourcesCommands>(out.resources));
    bridge.register_handler("image",
                            std::make_shared<ImageCommands>(out.resources, std::move(services.images)));
    bridge.register_handler("menu", std::make_shared<MenuCommands>(out.resources, std::move(services.menus)));
    return out;
}

std::string render_page_script(std::string_view script, std::string_view invoke_key) {
    const std::string quoted = json_quote(invoke_key);
    std::string out;
    std::size_t from = 0;
    for (;;) {
        const auto at = script.find(kInvokeKeyPlaceholder, from);
        out.append(script.substr(from, at - from));
        if (at == std::string_view::npos)
            break;
        out.append(quoted);
        from = at + kInvokeKeyPlaceholder.size();
    }
    return out;
}

}  // namespace orvane::access
