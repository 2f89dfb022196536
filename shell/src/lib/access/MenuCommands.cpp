/*
 * Serves the menu command group. It builds trees of MenuEntry nodes from JSON descriptors,
 * registers every new node in the resource table under a numeric rid, and edits, queries or shows
 * an existing node that a call names by rid. handle looks up the command first among the free
 * commands, which need no target, then among the entry commands, which receive the entry resolved
 * from args.rid. Nodes are shared pointers, so one entry can sit under several parents.
 * insert_items refuses links that would make a cycle, and show hands the platform a bounded copy
 * built by snapshot.
 */
#include "lib/access/MenuCommands.h"

#include <array>
#include <unordered_set>

namespace orvane::access {

namespace {

// Wire names of the kinds, scanned both ways by menu_kind_from and menu_kind_name. Names are
// compared exactly, so "submenu" is no kind.
constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kKinds = {{
    {MenuKind::Menu, "Menu"},
    {MenuKind::Submenu, "Submenu"},
    {MenuKind::MenuItem, "MenuItem"},
    {MenuKind::Check, "Check"},
    {MenuKind::Icon, "Icon"},
    {MenuKind::Predefined, "Predefined"},
}};

// Cap on the nodes copied below the root of one snapshot. Because an entry may hang under several
// parents, each appearance is copied again, and a tree of few entries can expand to far more
// nodes; the budget stops that growth.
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
        // seen is checked only after the comparison with target, so a shared subtree is searched
        // once while its root is still compared each time it appears. This keeps the walk linear
        // in distinct entries.
        if (seen.insert(child.entry.get()).second && reaches(*child.entry, target, depth + 1, seen))
            return true;
    }
    return false;
}

// Copies one node's fields into out, then its children in pre-order; the icon travels only as a
// flag. budget is shared across the whole walk, so once 10000 children are copied the rest are
// dropped, with earlier subtrees taking their share first.
void copy_into(const MenuEntry& entry, MenuSnapshot& out, std::size_t depth, std::size_t& budget) {
    out.kind = entry.kind;
    out.id = entry.id;
    out.text = entry.text;
    out.predefined = entry.predefined;
    out.enabled = entry.enabled;
    out.checked = entry.checked;
    out.accelerator = entry.accelerator;
    out.has_icon = entry.icon != nullptr;
    // Children of a node at depth kMaxDepth are left out, so the copy holds at most kMaxDepth
    // levels below the root.
    if (depth >= MenuCommands::kMaxDepth)
        return;
    for (const auto& child : entry.items) {
        if (budget == 0)
            return;
        --budget;
        copy_into(*child.entry, out.items.emplace_back(), depth + 1, budget);
    }
}

// Items a Predefined entry may name; entry_from rejects any other, comparing case-sensitively.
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
    // Fallback for a kind without an entry in kKinds.
    return "MenuItem";
}

MenuSnapshot snapshot(const MenuEntry& entry) {
    MenuSnapshot out;
    std::size_t budget = kMaxSnapshotNodes;
    copy_into(entry, out, 0, budget);
    return out;
}

// The handle pages get back for a child: its rid, its kind's wire name and its id, e.g.
// {"rid":7,"kind":"Submenu","id":"menu-3"}.
Json MenuCommands::describe(const MenuEntry::Child& child) const {
    return Json::object()
        .set("rid", child.rid)
        .set("kind", menu_kind_name(child.entry->kind))
        .set("id", child.entry->id);
}

// Resolves args.rid through the table. An rid for which the table yields no MenuEntry fails with
// "menu entry not found".
Result<std::shared_ptr<MenuEntry>> MenuCommands::entry_arg(const Json& args) const {
    auto rid = TRY(u32_arg(args, "rid"));
    auto entry = m_table->get_as<MenuEntry>(rid);
    if (!entry)
        return Error::from_message("menu entry not found: " + std::to_string(rid));
    return entry;
}

// Turns a descriptor into a child link. A descriptor with "rid" reuses that existing entry and
// ignores its other fields. Otherwise a new entry is built, its children first, and then
// registered. depth counts nesting from the start of the call, and a depth over kMaxDepth fails
// before any work is done.
Result<MenuEntry::Child> MenuCommands::entry_from(const Json& descriptor, std::size_t depth) {
    if (depth > kMaxDepth)
        return Error::from_message("menu nested too deeply");
    if (!descriptor.is_object())
        return Error::from_message("invalid menu item: expected an object");
    if (descriptor.find("rid")) {
        auto rid = TRY(u32_arg(descriptor, "rid"));
        auto entry = m_table->get_as<MenuEntry>(rid);
        if (!entry)
            return Error::from_message("menu entry not found: " + std::to_string(rid));
        return MenuEntry::Child{rid, std::move(entry)};
    }
    const auto kind_name = optional_string_arg(descriptor, "kind");
    const auto kind = kind_name ? menu_kind_from(*kind_name) : std::nullopt;
    if (!kind)
        return Error::from_message("invalid menu item: unknown or missing `kind`");

    auto entry = std::make_shared<MenuEntry>();
    entry->kind = *kind;
    entry->id = optional_string_arg(descriptor, "id").value_or("");
    entry->text = optional_string_arg(descriptor, "text").value_or("");
    // enabled and checked are taken only when they are booleans; any other value leaves the
    // MenuEntry default.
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
    // A present, non-null icon must be a whole-number rid of an Image in the table; null or absent
    // means no icon.
    if (const Json* icon = descriptor.find("icon"); icon && !icon->is_null()) {
        const auto rid = json_u32(icon);
        entry->icon = rid ? m_table->get_as<Image>(*rid) : nullptr;
        if (!entry->icon)
            return Error::from_message("invalid menu item: `icon` is no image");
    }
    // Children are built and registered before their parent is added, and the first failing child
    // fails the parent too.
    if (descriptor.find("items")) {
        if (!entry->is_container())
            return Error::from_message("invalid menu item: only menus and submenus hold items");
        auto children = TRY(entries_from(descriptor, depth + 1));
        entry->items = std::move(children);
    }
    // An id that is empty, whether given or not, becomes "menu-<n>" from the next value of
    // m_next_id, a counter separate from the table's rids.
    const std::uint32_t rid = m_table->add(entry);
    if (entry->id.empty())
        entry->id = "menu-" + std::to_string(m_next_id++);
    return MenuEntry::Child{rid, std::move(entry)};
}

// Reads args.items, which must be an array, and builds each element at the same depth, stopping at
// the first error.
Result<std::vector<MenuEntry::Child>> MenuCommands::entries_from(const Json& args, std::size_t depth) {
    const Json* items = args.find("items");
    if (!items || !items->is_array())
        return Error::from_message("invalid args `items`: expected a list of menu items");
    std::vector<MenuEntry::Child> out;
    for (const auto& descriptor : *items->as_array()) {
        auto child = TRY(entry_from(descriptor, depth));
        out.push_back(std::move(child));
    }
    return out;
}

namespace {

Result<void> require_container(const MenuEntry& entry) {
    if (!entry.is_container())
        return Error::from_message("only menus and submenus hold items");
    return ok();
}

// A Menu descriptor with a File submenu (CloseWindow, Quit) and an Edit submenu (Undo, Redo, a
// separator, Cut, Copy, Paste, SelectAll). create_default runs it through entry_from like any
// page's descriptor.
Json default_menu() {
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
    return menu;
}

}  // namespace

// Builds the new children from args.items, then checks each one against the target before
// inserting any, so a refused call leaves the target's items unchanged. position must be at most
// the current count: append and prepend pass the ends, and insert checks it.
CommandResult MenuCommands::insert_items(const Call& call, MenuEntry& entry, std::size_t position) {
    TRY(require_container(entry));
    auto children = TRY(entries_from(call.args, 1));
    for (const auto& child : children) {
        std::unordered_set<const MenuEntry*> seen;
        // A child that is the target, or has it somewhere below, would make the tree hold itself,
        // as when a submenu is appended to its own child. seen is fresh for each child.
        if (child.entry.get() == &entry || reaches(*child.entry, &entry, 0, seen))
            return fail("a menu cannot hold itself");
    }
    entry.items.insert(entry.items.begin() + static_cast<std::ptrdiff_t>(position), children.begin(),
                       children.end());
    return reply(Json());
}

// Serves popup, set_as_window_menu and set_as_app_menu, only for Menu and Submenu entries and only
// when a platform is present. The window is args.window or, when that is absent, the caller's own
// window.
CommandResult MenuCommands::show(const Call& call, MenuEntry& entry) {
    if (entry.kind != MenuKind::Menu && entry.kind != MenuKind::Submenu)
        return fail("only menus and submenus can be shown");
    if (!m_platform)
        return fail("menus are not available");
    const std::string window = optional_string_arg(call.args, "window").value_or(call.caller.window_label);
    if (call.command == "popup") {
        std::optional<PixelPosition> at;
        if (const Json* position = call.args.find("at"); position && !position->is_null()) {
            const auto x = json_i64(position->find("x"));
            const auto y = json_i64(position->find("y"));
            // x and y must be whole numbers that fit in 32 bits, e.g. {"x":10,"y":-4}. An absent
            // or null `at` passes no position.
            if (!x || !y || *x < INT32_MIN || *x > INT32_MAX || *y < INT32_MIN || *y > INT32_MAX)
                return fail("invalid args `at`: expected {\"x\",\"y\"}");
            at = PixelPosition{static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y)};
        }
        TRY(m_platform->popup(snapshot(entry), window, at));
    } else if (call.command == "set_as_window_menu") {
        TRY(m_platform->set_window_menu(snapshot(entry), window));
    } else {
        TRY(m_platform->set_app_menu(snapshot(entry)));
    }
    return reply(Json());
}

// Commands that act without a target entry. new treats the call's own args as the descriptor, so a
// page sends {kind, text, items, ...} directly and gets describe's handle back.
const MenuCommands::Table<MenuCommands::FreeCommand>& MenuCommands::free_commands() {
    static const Table<FreeCommand> table = {
        {"new",
         [](MenuCommands& self, const Call& call) -> CommandResult {
             return reply(self.describe(TRY(self.entry_from(call.args, 0))));
         }},
        {"create_default",
         [](MenuCommands& self, const Call&) -> CommandResult {
             return reply(self.describe(TRY(self.entry_from(default_menu(), 0))));
         }},
        // macOS only: nothing to do here
        {"set_as_help_menu_for_nsapp", [](MenuCommands&, const Call&) { return reply(Json()); }},
        {"set_as_windows_menu_for_nsapp", [](MenuCommands&, const Call&) { return reply(Json()); }},
    };
    return table;
}

// Commands on the entry named by args.rid, which handle resolves before the lambda runs.
const MenuCommands::Table<MenuCommands::EntryCommand>& MenuCommands::entry_commands() {
    static const Table<EntryCommand> table = {
        {"append", [](MenuCommands& self, const Call& call,
                      MenuEntry& entry) { return self.insert_items(call, entry, entry.items.size()); }},
        {"prepend", [](MenuCommands& self, const Call& call,
                       MenuEntry& entry) { return self.insert_items(call, entry, 0); }},
        {"insert",
         [](MenuCommands& self, const Call& call, MenuEntry& entry) -> CommandResult {
             // position may equal the count: with 3 items, 3 appends and 4 fails.
             const auto position = TRY(u32_arg(call.args, "position"));
             if (position > entry.items.size())
                 return fail("position " + std::to_string(position) + " is past the end of the menu");
             return self.insert_items(call, entry, position);
         }},
        {"remove",
         [](MenuCommands&, const Call& call, MenuEntry& entry) -> CommandResult {
             TRY(require_container(entry));
             const Json* item = call.args.find("item");
             auto rid = item ? u32_arg(*item, "rid") : u32_arg(call.args, "item");
             if (!rid)
                 return fail("invalid args `item`: expected {\"rid\"}");
             // Only the first child with that rid is unlinked; the entry stays in the table and
             // under any other parent.
             for (auto it = entry.items.begin(); it != entry.items.end(); ++it)
                 if (it->rid == rid.value()) {
                     entry.items.erase(it);
                     return reply(Json());
                 }
             return fail("the menu holds no item " + std::to_string(rid.value()));
         }},
        {"remove_at",
         [](MenuCommands& self, const Call& call, MenuEntry& entry) -> CommandResult {
             TRY(require_container(entry));
             const auto position = TRY(u32_arg(call.args, "position"));
             // An out-of-range position is no error: it replies null and removes nothing.
             // Otherwise the reply describes the removed child.
             if (position >= entry.items.size())
                 return reply(Json());
             const auto it = entry.items.begin() + position;
             Json removed = self.describe(*it);
             entry.items.erase(it);
             return reply(std::move(removed));
         }},
        {"items",
         [](MenuCommands& self, const Call&, MenuEntry& entry) -> CommandResult {
             TRY(require_container(entry));
             Json list = Json::array();
             for (const auto& child : entry.items)
                 list.push(self.describe(child));
             return reply(std::move(list));
         }},
        {"get",
         [](MenuCommands& self, const Call& call, MenuEntry& entry) -> CommandResult {
             TRY(require_container(entry));
             // Searches only the direct children, where the first match wins, and replies null
             // when no child has the id.
             const auto id = TRY(string_arg(call.args, "id"));
             for (const auto& child : entry.items)
                 if (child.entry->id == id)
                     return reply(self.describe(child));
             return reply(Json());
         }},
        {"text",
         [](MenuCommands&, const Call&, MenuEntry& entry) -> CommandResult {
             if (entry.kind == MenuKind::Menu)
                 return fail("a menu has no text");
             return reply(entry.text);
         }},
        {"set_text",
         [](MenuCommands&, const Call& call, MenuEntry& entry) -> CommandResult {
             if (entry.kind == MenuKind::Menu)
                 return fail("a menu has no text");
             entry.text = TRY(string_arg(call.args, "text"));
             return reply(Json());
         }},
        {"is_enabled", [](MenuCommands&, const Call&, MenuEntry& entry) { return reply(entry.enabled); }},
        {"set_enabled",
         [](MenuCommands&, const Call& call, MenuEntry& entry) -> CommandResult {
             entry.enabled = TRY(bool_arg(call.args, "enabled"));
             return reply(Json());
         }},
        {"is_checked",
         [](MenuCommands&, const Call&, MenuEntry& entry) -> CommandResult {
             if (entry.kind != MenuKind::Check)
                 return fail("only check items are checked");
             return reply(entry.checked);
         }},
        {"set_checked",
         [](MenuCommands&, const Call& call, MenuEntry& entry) -> CommandResult {
             if (entry.kind != MenuKind::Check)
                 return fail("only check items are checked");
             entry.checked = TRY(bool_arg(call.args, "checked"));
             return reply(Json());
         }},
        {"set_accelerator",
         [](MenuCommands&, const Call& call, MenuEntry& entry) -> CommandResult {
             // null clears the accelerator. The key must be present, so an omitted accelerator is
             // refused rather than cleared.
             const Json* accelerator = call.args.find("accelerator");
             if (!accelerator || !(accelerator->is_null() || accelerator->is_string()))
                 return fail("invalid args `accelerator`: expected a text or null");
             entry.accelerator =
                 accelerator->is_null() ? std::nullopt : std::optional(*accelerator->as_string());
             return reply(Json());
         }},
        {"set_icon",
         [](MenuCommands& self, const Call& call, MenuEntry& entry) -> CommandResult {
             if (entry.kind != MenuKind::Icon)
                 return fail("only icon items have an icon");
             const Json* icon = call.args.find("icon");
             // Unlike set_accelerator, a missing icon clears the icon just as null does.
             if (!icon || icon->is_null()) {
                 entry.icon = nullptr;
                 return reply(Json());
             }
             const auto rid = json_u32(icon);
             auto image = rid ? self.m_table->get_as<Image>(*rid) : nullptr;
             if (!image)
                 return fail("invalid args `icon`: expected an image rid or null");
             entry.icon = std::move(image);
             return reply(Json());
         }},
        {"popup",
         [](MenuCommands& self, const Call& call, MenuEntry& entry) { return self.show(call, entry); }},
        {"set_as_window_menu",
         [](MenuCommands& self, const Call& call, MenuEntry& entry) { return self.show(call, entry); }},
        {"set_as_app_menu",
         [](MenuCommands& self, const Call& call, MenuEntry& entry) { return self.show(call, entry); }},
    };
    return table;
}

// Free commands are matched first, so a name in both tables would never reach the entry table.
// nullopt means the command is not a menu command. An entry command whose rid does not resolve
// returns that error without running.
std::optional<CommandResult> MenuCommands::handle(const Call& call) {
    if (const auto it = free_commands().find(call.command); it != free_commands().end())
        return it->second(*this, call);
    const auto it = entry_commands().find(call.command);
    if (it == entry_commands().end())
        return std::nullopt;
    const auto target = TRY(entry_arg(call.args));
    return it->second(*this, call, *target);
}

}  // namespace orvane::access
