#include "lib/access/MenuCommands.h"

#include <array>
#include <unordered_set>

namespace orvane::access {

namespace {

constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kKinds = {{
    {MenuKind::Menu, "Menu"},
    {MenuKind::Submenu, "Submenu"},
    {MenuKind::MenuItem, "MenuItem"},
    {MenuKind::Check, "Check"},
    {MenuKind::Icon, "Icon"},
    {MenuKind::Predefined, "Predefined"},
}};

constexpr std::size_t kMaxSnapshotNodes = 10000;

// Whether `target` lies in the tree under `from`; also true when the tree is deeper than the
// limit, so that such a tree is never extended.
bool reaches(const MenuEntry& from, const MenuEntry* target, std::size_t depth,
             std::unordered_set<const MenuEntry*>& seen) {
    if (depth > MenuCommands::kMaxDepth)
        return true;
    for (const auto& child : from.items) {
        if (child.entry.get() == target)
            return true;
        if (seen.insert(child.entry.get()).second && reaches(*child.entry, target, depth + 1, seen))
            return true;
    }
    return false;
}

void copy_into(const MenuEntry& entry, MenuSnapshot& out, std::size_t depth, std::size_t& budget) {
    out.kind = entry.kind;
    out.id = entry.id;
    out.text = entry.text;
    out.predefined = entry.predefined;
    out.enabled = entry.enabled;
    out.checked = entry.checked;
    out.accelerator = entry.accelerator;
    out.has_icon = entry.icon != nullptr;
    if (depth >= MenuCommands::kMaxDepth)
        return;
    for (const auto& child : entry.items) {
        if (budget == 0)
            return;
        --budget;
        copy_into(*child.entry, out.items.emplace_back(), depth + 1, budget);
    }
}

const std::array<std::string_view, 12> kPredefined = {
    "Separator", "Copy",     "Cut",      "Paste",      "SelectAll",   "Undo",
    "Redo",      "Minimize", "Maximize", "Fullscreen", "CloseWindow", "Quit",
};

}  // namespace

std::optional<MenuKind> menu_kind_from(std::string_view name) {
    for (const auto& [kind, text] : kKinds)
        if (text == name)
            return kind;
    return std::nullopt;
}

std::string_view menu_kind_name(MenuKind kind) {
    for (const auto& [k, text] : kKinds)
        if (k == kind)
            return text;
    return "MenuItem";
}

MenuSnapshot snapshot(const MenuEntry& entry) {
    MenuSnapshot out;
    std::size_t budget = kMaxSnapshotNodes;
    copy_into(entry, out, 0, budget);
    return out;
}

Json MenuCommands::describe(const MenuEntry::Child& child) const {
    return Json::object()
        .set("rid", child.rid)
        .set("kind", menu_kind_name(child.entry->kind))
        .set("id", child.entry->id);
}

Result<std::shared_ptr<MenuEntry>> MenuCommands::entry_arg(const Json& args) const {
    auto rid = u32_arg(args, "rid");
    if (!rid)
        return rid.error();
    auto entry = m_table->get_as<MenuEntry>(rid.value());
    if (!entry)
        return Error::from_message("menu entry not found: " + std::to_string(rid.value()));
    return entry;
}

Result<MenuEntry::Child> MenuCommands::entry_from(const Json& descriptor, std::size_t depth) {
    if (depth > kMaxDepth)
        return Error::from_message("menu nested too deeply");
    if (!descriptor.is_object())
        return Error::from_message("invalid menu item: expected an object");
    if (descriptor.find("rid")) {
        auto rid = u32_arg(descriptor, "rid");
        if (!rid)
            return rid.error();
        auto entry = m_table->get_as<MenuEntry>(rid.value());
        if (!entry)
            return Error::from_message("menu entry not found: " + std::to_string(rid.value()));
        return MenuEntry::Child{rid.value(), std::move(entry)};
    }
    const auto kind_name = optional_string_arg(descriptor, "kind");
    const auto kind = kind_name ? menu_kind_from(*kind_name) : std::nullopt;
    if (!kind)
        return Error::from_message("invalid menu item: unknown or missing `kind`");

    auto entry = std::make_shared<MenuEntry>();
    entry->kind = *kind;
    entry->id = optional_string_arg(descriptor, "id").value_or("");
    entry->text = optional_string_arg(descriptor, "text").value_or("");
    if (const Json* enabled = descriptor.find("enabled"); enabled && enabled->as_bool())
        entry->enabled = *enabled->as_bool();
    if (const Json* checked = descriptor.find("checked"); checked && checked->as_bool())
        entry->checked = *checked->as_bool();
    entry->accelerator = optional_string_arg(descriptor, "accelerator");
    if (*kind == MenuKind::Predefined) {
        const auto item = optional_string_arg(descriptor, "item").value_or("");
        bool known = false;
        for (auto name : kPredefined)
            known = known || name == item;
        if (!known)
            return Error::from_message("invalid menu item: unknown predefined item `" + item + "`");
        entry->predefined = item;
    }
    if (const Json* icon = descriptor.find("icon"); icon && !icon->is_null()) {
        const auto rid = json_u32(icon);
        entry->icon = rid ? m_table->get_as<Image>(*rid) : nullptr;
        if (!entry->icon)
            return Error::from_message("invalid menu item: `icon` is no image");
    }
    if (descriptor.find("items")) {
        if (!entry->is_container())
            return Error::from_message("invalid menu item: only menus and submenus hold items");
        auto children = entries_from(descriptor, depth + 1);
        if (!children)
            return children.error();
        entry->items = children.release_value();
    }
    const std::uint32_t rid = m_table->add(entry);
    if (entry->id.empty())
        entry->id = "menu-" + std::to_string(m_next_id++);
    return MenuEntry::Child{rid, std::move(entry)};
}

Result<std::vector<MenuEntry::Child>> MenuCommands::entries_from(const Json& args, std::size_t depth) {
    const Json* items = args.find("items");
    if (!items || !items->is_array())
        return Error::from_message("invalid args `items`: expected a list of menu items");
    std::vector<MenuEntry::Child> out;
    for (const auto& descriptor : *items->as_array()) {
        auto child = entry_from(descriptor, depth);
        if (!child)
            return child.error();
        out.push_back(child.release_value());
    }
    return out;
}

std::optional<CommandResult> MenuCommands::handle(const Call& call) {
    const std::string_view command = call.command;
    const Json& args = call.args;

    if (command == "new") {
        auto child = entry_from(args, 0);
        if (!child)
            return fail(child.error().message);
        return reply(describe(child.value()));
    }
    if (command == "create_default") {
        Json file = Json::object().set("kind", "Submenu").set("text", "File");
        file.set("items", Json::Array{Json::object().set("kind", "Predefined").set("item", "CloseWindow"),
                                      Json::object().set("kind", "Predefined").set("item", "Quit")});
        Json edit = Json::object().set("kind", "Submenu").set("text", "Edit");
        Json::Array edit_items;
        for (auto name : {"Undo", "Redo", "Separator", "Cut", "Copy", "Paste", "SelectAll"})
            edit_items.push_back(Json::object().set("kind", "Predefined").set("item", name));
        edit.set("items", std::move(edit_items));
        Json menu = Json::object().set("kind", "Menu");
        menu.set("items", Json::Array{std::move(file), std::move(edit)});
        auto child = entry_from(menu, 0);
        if (!child)
            return fail(child.error().message);
        return reply(describe(child.value()));
    }
    if (command == "set_as_help_menu_for_nsapp" || command == "set_as_windows_menu_for_nsapp")
        return reply(Json());  // macOS only: nothing to do here

    static constexpr std::array kKnown = {
        "append",
        "prepend",
        "insert",
        "remove",
        "remove_at",
        "items",
        "get",
        "text",
        "set_text",
        "is_enabled",
        "set_enabled",
        "is_checked",
        "set_checked",
        "set_accelerator",
        "set_icon",
        "popup",
        "set_as_window_menu",
        "set_as_app_menu",
    };
    bool known = false;
    for (std::string_view name : kKnown)
        known = known || name == command;
    if (!known)
        return std::nullopt;

    auto target = entry_arg(args);
    if (!target)
        return fail(target.error().message);
    MenuEntry& entry = *target.value();

    auto need_container = [&]() -> std::optional<CommandResult> {
        if (!entry.is_container())
            return fail("only menus and submenus hold items");
        return std::nullopt;
    };

    if (command == "append" || command == "prepend" || command == "insert") {
        if (auto refused = need_container())
            return refused;
        std::size_t position = command == "prepend" ? 0 : entry.items.size();
        if (command == "insert") {
            auto p = u32_arg(args, "position");
            if (!p)
                return fail(p.error().message);
            if (p.value() > entry.items.size())
                return fail("position " + std::to_string(p.value()) + " is past the end of the menu");
            position = p.value();
        }
        auto children = entries_from(args, 1);
        if (!children)
            return fail(children.error().message);
        for (const auto& child : children.value()) {
            std::unordered_set<const MenuEntry*> seen;
            if (child.entry.get() == &entry || reaches(*child.entry, &entry, 0, seen))
                return fail("a menu cannot hold itself");
        }
        entry.items.insert(entry.items.begin() + static_cast<std::ptrdiff_t>(position),
                           children.value().begin(), children.value().end());
        return reply(Json());
    }
    if (command == "remove") {
        if (auto refused = need_container())
            return refused;
        const Json* item = args.find("item");
        auto rid = item ? u32_arg(*item, "rid") : u32_arg(args, "item");
        if (!rid)
            return fail("invalid args `item`: expected {\"rid\"}");
        for (auto it = entry.items.begin(); it != entry.items.end(); ++it)
            if (it->rid == rid.value()) {
                entry.items.erase(it);
                return reply(Json());
            }
        return fail("the menu holds no item " + std::to_string(rid.value()));
    }
    if (command == "remove_at") {
        if (auto refused = need_container())
            return refused;
        auto position = u32_arg(args, "position");
        if (!position)
            return fail(position.error().message);
        if (position.value() >= entry.items.size())
            return reply(Json());
        const auto it = entry.items.begin() + position.value();
        Json removed = describe(*it);
        entry.items.erase(it);
        return reply(std::move(removed));
    }
    if (command == "items") {
        if (auto refused = need_container())
            return refused;
        Json list = Json::array();
        for (const auto& child : entry.items)
            list.push(describe(child));
        return reply(std::move(list));
    }
    if (command == "get") {
        if (auto refused = need_container())
            return refused;
        auto id = string_arg(args, "id");
        if (!id)
            return fail(id.error().message);
        for (const auto& child : entry.items)
            if (child.entry->id == id.value())
                return reply(describe(child));
        return reply(Json());
    }
    if (command == "text" || command == "set_text") {
        if (entry.kind == MenuKind::Menu)
            return fail("a menu has no text");
        if (command == "text")
            return reply(entry.text);
        auto text = string_arg(args, "text");
        if (!text)
            return fail(text.error().message);
        entry.text = text.release_value();
        return reply(Json());
    }
    if (command == "is_enabled")
        return reply(entry.enabled);
    if (command == "set_enabled") {
        auto enabled = bool_arg(args, "enabled");
        if (!enabled)
            return fail(enabled.error().message);
        entry.enabled = enabled.value();
        return reply(Json());
    }
    if (command == "is_checked" || command == "set_checked") {
        if (entry.kind != MenuKind::Check)
            return fail("only check items are checked");
        if (command == "is_checked")
            return reply(entry.checked);
        auto checked = bool_arg(args, "checked");
        if (!checked)
            return fail(checked.error().message);
        entry.checked = checked.value();
        return reply(Json());
    }
    if (command == "set_accelerator") {
        const Json* accelerator = args.find("accelerator");
        if (!accelerator || !(accelerator->is_null() || accelerator->is_string()))
            return fail("invalid args `accelerator`: expected a text or null");
        entry.accelerator = accelerator->is_null() ? std::nullopt : std::optional(*accelerator->as_string());
        return reply(Json());
    }
    if (command == "set_icon") {
        if (entry.kind != MenuKind::Icon)
            return fail("only icon items have an icon");
        const Json* icon = args.find("icon");
        if (!icon || icon->is_null()) {
            entry.icon = nullptr;
            return reply(Json());
        }
        const auto rid = json_u32(icon);
        auto image = rid ? m_table->get_as<Image>(*rid) : nullptr;
        if (!image)
            return fail("invalid args `icon`: expected an image rid or null");
        entry.icon = std::move(image);
        return reply(Json());
    }

    // popup, set_as_window_menu, set_as_app_menu
    if (entry.kind != MenuKind::Menu && entry.kind != MenuKind::Submenu)
        return fail("only menus and submenus can be shown");
    if (!m_platform)
        return fail("menus are not available");
    const std::string window = optional_string_arg(args, "window").value_or(call.caller.window_label);
    Result<void> shown = ok();
    if (command == "popup") {
        std::optional<PixelPosition> at;
        if (const Json* position = args.find("at"); position && !position->is_null()) {
            const auto x = json_i64(position->find("x"));
            const auto y = json_i64(position->find("y"));
            if (!x || !y || *x < INT32_MIN || *x > INT32_MAX || *y < INT32_MIN || *y > INT32_MAX)
                return fail("invalid args `at`: expected {\"x\",\"y\"}");
            at = PixelPosition{static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y)};
        }
        shown = m_platform->popup(snapshot(entry), window, at);
    } else if (command == "set_as_window_menu") {
        shown = m_platform->set_window_menu(snapshot(entry), window);
    } else {
        shown = m_platform->set_app_menu(snapshot(entry));
    }
    if (!shown)
        return fail(shown.error().message);
    return reply(Json());
}

}  // namespace orvane::access
