// The command table and the menus built from it: one id per command, each in
// a menu, access keys that do not collide, accelerator texts that say the key
// that really runs the command, and keys that count only where they should.
#include "core/command_table.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Every menu: the bar's, their submenus, the table's.
void collect_menus(const MenuLayout& menu, std::vector<const MenuLayout*>& menus) {
    menus.push_back(&menu);
    for (const MenuItem& item : menu.items)
        if (item.kind == MenuItemKind::submenu)
            collect_menus(*item.submenu, menus);
}

std::vector<const MenuLayout*> every_menu() {
    std::vector<const MenuLayout*> menus;
    for (const MenuLayout& menu : menu_bar_layout())
        collect_menus(menu, menus);
    collect_menus(table_menu_layout(), menus);
    return menus;
}

bool is_command(const MenuItem& item) {
    return item.kind == MenuItemKind::command || item.kind == MenuItemKind::choice;
}

// The letters after a single '&' ("&&" shows an ampersand), lower case.
std::vector<wchar_t> access_keys(const std::wstring& text) {
    std::vector<wchar_t> keys;
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        if (text[at] != L'&')
            continue;
        if (text[at + 1] != L'&')
            keys.push_back(static_cast<wchar_t>(std::towlower(text[at + 1])));
        ++at;
    }
    return keys;
}

std::wstring label_part(const std::wstring& text) {
    return text.substr(0, text.find(L'\t'));
}

// "Ctrl+Alt+F5" read back the way a person reads it off the menu.
struct ReadChord {
    unsigned key = 0;
    bool control = false;
    bool shift = false;
    bool alt = false;
};

std::optional<ReadChord> read_chord(const std::wstring& text) {
    ReadChord chord;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find(L'+', start);
        const std::wstring part = text.substr(start, plus - start);
        if (plus == std::wstring::npos) {
            if (part == L"Enter")
                chord.key = 0x0D;
            else if (part.size() >= 2 && part[0] == L'F')
                chord.key = 0x6F + static_cast<unsigned>(std::stoi(part.substr(1)));
            else if (part.size() == 1 && std::iswupper(part[0]))
                chord.key = part[0];
            else
                return std::nullopt;
            return chord;
        }
        if (part == L"Ctrl")
            chord.control = true;
        else if (part == L"Shift")
            chord.shift = true;
        else if (part == L"Alt")
            chord.alt = true;
        else
            return std::nullopt;
        start = plus + 1;
    }
}

} // namespace

TEST(CommandTable, EachCommandHasItsOwnIdAndAPlaceInAMenu) {
    std::set<unsigned> ids;
    std::set<Action> actions; // a copied row would grey and tick by another's rule
    for (const WindowCommand& command : command_table()) {
        EXPECT_TRUE(ids.insert(command.id).second) << "id " << command.id << " twice";
        EXPECT_TRUE(actions.insert(command.action).second)
            << "the rule of command " << command.id << " is another command's";
    }

    std::set<unsigned> in_menus;
    for (const MenuLayout* menu : every_menu())
        for (const MenuItem& item : menu->items) {
            if (!is_command(item))
                continue;
            EXPECT_NE(find_command(item.command), nullptr)
                << "menu item " << item.command << " is no command of the table";
            in_menus.insert(item.command);
        }
    EXPECT_EQ(in_menus, ids) << "a command no menu offers, or a menu item the table lacks";

    // The ids stay clear of IDOK, IDCANCEL and the window's control ids.
    EXPECT_GT(*ids.begin(), 2000u);
}

TEST(CommandTable, AccessKeysAreUniqueWithinEachMenu) {
    std::vector<const MenuLayout*> menus = every_menu();
    MenuLayout bar{L"", {}};
    std::vector<MenuItem> bar_items;
    for (const MenuLayout& menu : menu_bar_layout()) {
        MenuItem top;
        top.kind = MenuItemKind::submenu;
        top.submenu = &menu;
        bar_items.push_back(top);
    }
    bar.items = bar_items;
    menus.push_back(&bar);

    for (const MenuLayout* menu : menus) {
        std::map<wchar_t, std::wstring> taken;
        for (const MenuItem& item : menu->items) {
            if (item.kind == MenuItemKind::separator)
                continue;
            const std::wstring text = label_part(item_text(item));
            const std::vector<wchar_t> keys = access_keys(text);
            SCOPED_TRACE(testing::PrintToString(text));
            ASSERT_EQ(keys.size(), 1u) << "one access key per item";
            const auto [place, added] = taken.emplace(keys.front(), text);
            EXPECT_TRUE(added) << "the same access key as "
                               << testing::PrintToString(place->second);
        }
    }
}

TEST(CommandTable, AcceleratorTextSaysTheKeyThatRunsTheCommand) {
    for (const WindowCommand& command : command_table())
        EXPECT_EQ(command.label.find(L'\t'), std::wstring_view::npos)
            << "the table's label carries no key text of its own: "
            << testing::PrintToString(std::wstring(command.label));

    std::size_t shown = 0;
    for (const MenuLayout* menu : every_menu())
        for (const MenuItem& item : menu->items) {
            if (!is_command(item))
                continue;
            const WindowCommand& command = *find_command(item.command);
            const std::wstring text = item_text(item);
            SCOPED_TRACE(testing::PrintToString(text));
            const std::size_t tab = text.find(L'\t');
            if (!command.key || !command.key->shown_in_menu) {
                EXPECT_EQ(tab, std::wstring::npos);
                continue;
            }
            ASSERT_NE(tab, std::wstring::npos);
            const std::optional<ReadChord> read = read_chord(text.substr(tab + 1));
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(read->key, command.key->key);
            EXPECT_EQ(read->control, command.key->control);
            EXPECT_EQ(read->shift, command.key->shift);
            EXPECT_EQ(read->alt, command.key->alt);
            // The key really reaches the command where its scope lets it.
            EXPECT_EQ(command_for_key(command.key->key, command.key->control, command.key->shift,
                                      command.key->alt, true, false),
                      &command);
            ++shown;
        }
    // Copy twice (Edit and the table's menu), Select all, Find, Refresh, Undo, Properties.
    EXPECT_EQ(shown, 7u);
}

TEST(CommandTable, KeysCountOnlyWhereTheirScopeSays) {
    struct Case {
        const char* name;
        unsigned key;
        bool control;
        bool shift;
        bool alt;
        bool in_table;
        bool in_text_field;
        std::optional<CommandId> command;
    };
    const Case cases[] = {
        {"Ctrl+C in the table copies rows", 'C', true, false, false, true, false, IDM_EDIT_COPY},
        {"Ctrl+C in a field copies its text", 'C', true, false, false, false, true, std::nullopt},
        {"Ctrl+A outside the table selects text", 'A', true, false, false, false, false,
         std::nullopt},
        {"Ctrl+F anywhere", 'F', true, false, false, false, true, IDM_EDIT_FIND},
        {"F5 anywhere", virtual_key::f5, false, false, false, false, true, IDM_VIEW_REFRESH},
        {"F1 anywhere", virtual_key::f1, false, false, false, true, false, IDM_HELP_USER_MANUAL},
        {"Ctrl+Z outside a field undoes", 'Z', true, false, false, true, false, IDM_BACKUPS_UNDO},
        {"Ctrl+Z in a field undoes typing", 'Z', true, false, false, false, true, std::nullopt},
        {"Alt+Enter in the table", virtual_key::enter, false, false, true, true, false,
         IDM_TABLE_PROPERTIES},
        {"Alt+Enter elsewhere", virtual_key::enter, false, false, true, false, false, std::nullopt},
        {"Enter alone", virtual_key::enter, false, false, false, true, false, std::nullopt},
        {"Ctrl+Shift+C is another chord", 'C', true, true, false, true, false, std::nullopt},
        {"C alone types", 'C', false, false, false, true, false, std::nullopt},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const WindowCommand* found = command_for_key(each.key, each.control, each.shift, each.alt,
                                                     each.in_table, each.in_text_field);
        if (each.command) {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->id, *each.command);
        } else {
            EXPECT_EQ(found, nullptr);
        }
    }
}
