/*
 * Wires the shell's built-in command groups into a CommandBridge and fills the placeholders of
 * scripts injected into pages. install_builtin_handlers builds each group's handler from the
 * platform services. It returns the resource table, event registry and channel store so the shell
 * can reach them later. render_page_script substitutes the invoke key and the argument limit by
 * plain text replacement.
 */
#include "lib/access/Builtins.h"

namespace orvane::access {

BuiltinHandlers install_builtin_handlers(CommandBridge& bridge, BuiltinServices services) {
    BuiltinHandlers out;
    // One resource table is shared by the resources, image and menu groups, so an id made by one
    // of them can be used by the others.
    out.resources = std::make_shared<ResourceTable>();
    out.events = std::make_shared<EventCommands>(std::move(services.deliver_event));
    bridge.register_handler("path", std::make_shared<PathCommands>(std::move(services.paths)));
    bridge.register_handler("event", out.events);
    bridge.register_handler("window", std::make_shared<WindowCommands>(services.windows));
    // `windows` is copied, not moved, on the line above because this webview group takes the same
    // facts.
    bridge.register_handler("webview", std::make_shared<WebviewCommands>(services.windows));
    bridge.register_handler("app", std::make_shared<AppCommands>(std::move(services.app)));
    bridge.register_handler("resources", std::make_shared<ResourcesCommands>(out.resources));
    bridge.register_handler("image",
                            std::make_shared<ImageCommands>(out.resources, std::move(services.images)));
    bridge.register_handler("menu", std::make_shared<MenuCommands>(out.resources, std::move(services.menus)));
    out.channels = std::make_shared<ChannelStore>();
    bridge.register_handler("__channel__", std::make_shared<ChannelCommands>(out.channels));
    return out;
}

namespace {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(from, start);
        // When `at` is npos, `at - start` is huge and substr clamps it, so the rest of the text is
        // appended before returning: "aXbXc" with "X" to "Y" gives "aYbYc".
        out.append(text.substr(start, at - start));
        if (at == std::string_view::npos)
            return out;
        out.append(to);
        start = at + from.size();
    }
}

}  // namespace

bool needs_invoke_key(std::string_view script) {
    return script.find(kInvokeKeyPlaceholder) != std::string_view::npos;
}

std::string render_page_script(std::string_view script, std::optional<std::string_view> invoke_key) {
    // Without a key the script receives the bare literal null rather than a quoted string.
    const std::string key = invoke_key ? json_quote(*invoke_key) : "null";
    return replace_all(replace_all(script, kInvokeKeyPlaceholder, key), kMaxArgumentsPlaceholder,
                       std::to_string(kMaxArgumentsHeaderBytes));
}

}  // namespace orvane::access
