#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/access/Resources.h"
#include "lib/access/WindowFacts.h"

namespace orvane::access {

enum class MenuKind { Menu, Submenu, MenuItem, Check, Icon, Predefined };

std::optional<MenuKind> menu_kind_from(std::string_view name);
std::string_view menu_kind_name(MenuKind kind);

// One node of a menu model, held in the resource table.
class MenuEntry final : public Resource {
public:
    struct Child {
        std::uint32_t rid;
        std::shared_ptr<MenuEntry> entry;
    };

    MenuKind kind = MenuKind::MenuItem;
    std::string id;
    std::string text;
    bool enabled = true;
    bool checked = false;                    // Check items
    std::optional<std::string> accelerator;  // e.g. "CmdOrCtrl+Q"
    std::shared_ptr<Image> icon;             // Icon items
    std::string predefined;                  // Predefined items: "Separator", "Copy", …
    std::vector<Child> items;                // Menu and Submenu

    bool is_container() const { return kind == MenuKind::Menu || kind == MenuKind::Submenu; }
};

// A plain copy of a menu for the platform to show.
struct MenuSnapshot {
    MenuKind kind = MenuKind::Menu;
    std::string id, text, predefined;
    bool enabled = true, checked = false;
    std::optional<std::string> accelerator;
    bool has_icon = false;
    std::vector<MenuSnapshot> items;
};

MenuSnapshot snapshot(const MenuEntry& entry);

// Showing menus; the GTK layer provides it.
class MenuPlatform {
public:
    virtual ~MenuPlatform() = default;
    virtual Result<void> popup(const MenuSnapshot& menu, std::string_view window_label,
                               std::optional<PixelPosition> at) = 0;
    virtual Result<void> set_window_menu(const MenuSnapshot& menu, std::string_view window_label) = 0;
    virtual Result<void> set_app_menu(const MenuSnapshot& menu) = 0;
};

// The menu group. An item descriptor is {"rid"} (an existing entry) or a new entry:
//   {"kind": "Menu"|"Submenu"|"MenuItem"|"Check"|"Icon"|"Predefined", "id"?, "text"?,
//    "enabled"?, "checked"?, "accelerator"?, "icon"? (an image rid), "item"? (the predefined
//    name), "items"? [descriptor…]}.
// An entry in answers is {"rid","kind","id"}.
//   new {descriptor} → entry; create_default → entry (File and Edit submenus);
//   append/prepend {"rid","items":[…]}, insert {"rid","items","position"} → null;
//   remove {"rid","item":{"rid"}} → null; remove_at {"rid","position"} → entry | null;
//   items {"rid"} → [entry]; get {"rid","id"} → entry | null (direct children);
//   text, is_enabled, is_checked {"rid"}; set_text {"rid","text"}, set_enabled {"rid","enabled"},
//   set_checked {"rid","checked"}, set_accelerator {"rid","accelerator": text | null},
//   set_icon {"rid","icon": image rid | null} → null;
//   popup {"rid","window"?,"at"?:{"x","y"}}, set_as_window_menu {"rid","window"?},
//   set_as_app_menu {"rid"} → null through the platform; the two macOS-only commands → null.
class MenuCommands final : public CommandHandler {
public:
    static constexpr std::size_t kMaxDepth = 16;

    MenuCommands(std::shared_ptr<ResourceTable> table, std::shared_ptr<MenuPlatform> platform)
        : m_table(std::move(table)), m_platform(std::move(platform)) {}
    std::optional<CommandResult> handle(const Call& call) override;

private:
    // Name → handler: commands that make entries, and commands on an existing entry {"rid"}.
    using FreeCommand = CommandResult (*)(MenuCommands&, const Call&);
    using EntryCommand = CommandResult (*)(MenuCommands&, const Call&, MenuEntry&);
    template <class Handler>
    using Table = std::map<std::string_view, Handler, std::less<>>;
    static const Table<FreeCommand>& free_commands();
    static const Table<EntryCommand>& entry_commands();

    CommandResult insert_items(const Call& call, MenuEntry& entry, std::size_t position);
    CommandResult show(const Call& call, MenuEntry& entry);
    Result<MenuEntry::Child> entry_from(const Json& descriptor, std::size_t depth);
    Result<std::vector<MenuEntry::Child>> entries_from(const Json& args, std::size_t depth);
    Result<std::shared_ptr<MenuEntry>> entry_arg(const Json& args) const;
    Json describe(const MenuEntry::Child& child) const;

    std::shared_ptr<ResourceTable> m_table;
    std::shared_ptr<MenuPlatform> m_platform;
    std::uint32_t m_next_id = 1;
};

}  // namespace orvane::access
