// The main window by keyboard alone: Tab order, the default button, Return in
// the edit fields, and the window's shortcuts.
#include "support/editor_fixture.h"

#include "support/dialog_driver.h"
#include "ui/ui_support.h"

#include <commctrl.h>

#include <cwctype>
#include <map>
#include <optional>

namespace {

const std::wstring SPOOLER_PATH =
    L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Spooler";

bool is_default_button(HWND button) {
    return button && (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

// The letter after a single '&' ("&&" shows an ampersand), upper case.
std::optional<wchar_t> access_key_of(const std::wstring& text) {
    for (size_t index = 0; index + 1 < text.size(); ++index) {
        if (text[index] != L'&')
            continue;
        if (text[index + 1] == L'&') {
            ++index;
            continue;
        }
        return static_cast<wchar_t>(std::towupper(text[index + 1]));
    }
    return std::nullopt;
}

bool has_class(HWND window, const wchar_t* name) {
    wchar_t class_name[64] = {};
    GetClassNameW(window, class_name, 64);
    return _wcsicmp(class_name, name) == 0;
}

std::vector<HWND> child_windows(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

std::pair<DWORD, DWORD> selection_of(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

} // namespace

TEST_F(EditorTest, TabCyclesThroughEveryControlAndShiftTabBackWithOneDefaultBorder) {
    open_editor({.admin = false});
    const MainWindowControls& c = controls();
    const std::vector<HWND> order = {
        c.search_entry, c.search_button, c.show_all_button,  c.restart_admin_button, c.tree,
        c.path_entry,   c.read_button,   c.value_name_entry, c.value_data_combo,     c.backup_check,
        c.apply_button, c.log_text};
    const std::vector<HWND> buttons = {c.search_button, c.show_all_button, c.restart_admin_button,
                                       c.read_button, c.apply_button};
    auto default_buttons = [&] {
        std::vector<HWND> marked;
        for (HWND button : buttons)
            if (is_default_button(button))
                marked.push_back(button);
        return marked;
    };
    auto expected_default = [&](HWND focus) -> std::vector<HWND> {
        if (focus == c.search_entry)
            return {c.search_button};
        if (focus == c.path_entry || focus == c.value_name_entry)
            return {c.read_button};
        if (focus != c.apply_button &&
            std::find(buttons.begin(), buttons.end(), focus) != buttons.end())
            return {focus};
        return {};
    };
    ASSERT_EQ(focused_control(), c.search_entry);
    std::vector<HWND> forward = {focused_control()};
    for (size_t step = 0; step < order.size(); ++step) {
        press_key(GetFocus(), VK_TAB);
        forward.push_back(focused_control());
        EXPECT_EQ(default_buttons(), expected_default(focused_control())) << "step " << step;
    }
    std::vector<HWND> expected = order;
    expected.push_back(c.search_entry); // round again: the log keeps no one
    EXPECT_EQ(forward, expected);

    std::vector<HWND> backward = {focused_control()};
    for (size_t step = 0; step < order.size(); ++step) {
        press_key(GetFocus(), VK_TAB, {.shift = true});
        backward.push_back(focused_control());
        EXPECT_FALSE(is_default_button(c.apply_button)) << "step " << step;
        EXPECT_LE(default_buttons().size(), 1u);
    }
    EXPECT_EQ(backward, std::vector<HWND>(expected.rbegin(), expected.rend()));
}

// Tabbing into a table where no row is focused focuses (and draws the focus
// rectangle on) the first row, yet selects nothing.
TEST_F(EditorTest, TabIntoTableWithoutSelectionFocusesTheFirstRowOnly) {
    open_editor({.admin = false});
    const MainWindowControls& c = controls();
    search_and_wait(L"");
    ASSERT_GT(ListView_GetItemCount(c.tree), 0);
    ListView_SetItemState(c.tree, -1, 0, LVIS_FOCUSED | LVIS_SELECTED);
    ASSERT_EQ(ListView_GetNextItem(c.tree, -1, LVNI_FOCUSED), -1);
    SetFocus(c.restart_admin_button);
    press_key(GetFocus(), VK_TAB);
    ASSERT_EQ(focused_control(), c.tree);
    EXPECT_EQ(ListView_GetNextItem(c.tree, -1, LVNI_FOCUSED), 0);
    EXPECT_EQ(ListView_GetSelectedCount(c.tree), 0u);
}

TEST_F(EditorTest, ReturnInThePathOrValueNameReadsAndNeverApplies) {
    open_editor();
    editor().set_path_var(SPOOLER_PATH);
    for (HWND field : {controls().path_entry, controls().value_name_entry}) {
        editor().set_current_value_var(L"No key selected");
        size_t before = log_line_count();
        SetFocus(field);
        press_key(field, VK_RETURN);
        EXPECT_EQ(log_line_count(), before + 1);
        EXPECT_EQ(strip_time(log_lines().back()).rfind(L"Read " + SPOOLER_PATH + L"\\Start: ", 0),
                  0u);
        EXPECT_NE(editor().current_value_var(), L"No key selected");
    }
    // Return on the focused Apply button asks nothing and writes nothing.
    size_t before = log_line_count();
    SetFocus(controls().apply_button);
    press_key(controls().apply_button, VK_RETURN, {}, 300ms);
    EXPECT_EQ(find_process_window(L"Confirm registry write"), nullptr);
    EXPECT_EQ(log_line_count(), before);
}

TEST_F(EditorTest, SearchShortcutsFindRepeatAndClear) {
    std::vector<std::wstring> queries;
    open_editor({.scan = [&](const std::wstring& query) {
        queries.push_back(query);
        return std::vector<ServiceMatch>{{L"alpha", L"Alpha", std::nullopt, L"", L""}};
    }});
    HWND entry = controls().search_entry;
    search_and_wait(L"Spool");
    ASSERT_EQ(queries, std::vector<std::wstring>{L"spool"});

    // F5 repeats the last search, even after the entry changed.
    editor().set_search_var(L"other");
    size_t before = log_line_count();
    press_key(controls().tree, VK_F5);
    wait_for_search_end(before);
    EXPECT_EQ(queries, (std::vector<std::wstring>{L"spool", L"spool"}));

    // Ctrl+F and the search label's access key (Alt+N) select the entry's text.
    for (Keys keys : {Keys{.control = true}, Keys{.alt = true}}) {
        SetFocus(controls().apply_button);
        press_key(controls().apply_button, keys.control ? 'F' : 'N', keys);
        EXPECT_EQ(GetFocus(), entry);
        EXPECT_EQ(selection_of(entry), (std::pair<DWORD, DWORD>{0, 5}));
    }
    // Escape there clears it.
    press_key(entry, VK_ESCAPE);
    EXPECT_EQ(editor().search_var(), L"");
    EXPECT_TRUE(IsWindow(editor().window()));
}

TEST_F(EditorTest, AccessKeysMoveToTheFieldAfterTheirLabelOrPressTheButton) {
    open_editor();
    const MainWindowControls& c = controls();
    for (auto [key, target] : {std::pair{'P', c.path_entry}, std::pair{'U', c.value_name_entry},
                               std::pair{'D', c.value_data_combo}, std::pair{'L', c.log_text}}) {
        SetFocus(c.search_entry);
        press_key(c.search_entry, static_cast<WPARAM>(key), {.alt = true});
        EXPECT_EQ(focused_control(), target) << key;
    }
    SetFocus(c.search_entry);
    press_key(c.search_entry, 'K', {.alt = true});
    EXPECT_FALSE(editor().backup_var()); // the check box's own key ticks it off
}

// Every access key the window offers, read from the menu bar and from the
// controls' texts: each letter leads to one place only.
TEST_F(EditorTest, AccessKeysAreUniqueAcrossTheMenuBarAndTheControls) {
    open_editor({.admin = false}); // with "Restart as Admin" too
    std::map<wchar_t, std::vector<std::wstring>> owners;
    HMENU bar = GetMenu(editor().window());
    ASSERT_NE(bar, nullptr);
    for (int position = 0; position < GetMenuItemCount(bar); ++position) {
        wchar_t text[64] = {};
        GetMenuStringW(bar, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
        if (std::optional<wchar_t> key = access_key_of(text))
            owners[*key].push_back(std::wstring(L"menu ") + text);
    }
    for (HWND child : child_windows(editor().window())) {
        bool button = has_class(child, L"Button");
        bool label =
            has_class(child, L"Static") && !(GetWindowLongW(child, GWL_STYLE) & SS_NOPREFIX);
        if (!button && !label)
            continue;
        if (std::optional<wchar_t> key = access_key_of(window_text(child)))
            owners[*key].push_back(window_text(child));
    }
    // Which letter leads where; Alt+B belongs to the Backups menu alone.
    const std::map<wchar_t, std::wstring> expected = {
        {L'A', L"Show &All Services"},
        {L'B', L"menu &Backups"},
        {L'D', L"New &DWORD value:"},
        {L'E', L"menu &Edit"},
        {L'F', L"menu &File"},
        {L'H', L"menu &Help"},
        {L'K', L"Export .reg bac&kup before writing"},
        {L'L', L"&Log"},
        {L'M', L"Restart as Ad&min"},
        {L'N', L"Search Service &Name"},
        {L'P', L"Registry &path:"},
        {L'R', L"&Read Current Value"},
        {L'S', L"&Search"},
        {L'U', L"Val&ue name:"},
        {L'V', L"menu &View"},
        {L'Y', L"Appl&y DWORD Value"},
    };
    for (const auto& [key, texts] : owners)
        EXPECT_EQ(texts.size(), 1u) << "Alt+" << static_cast<char>(key) << " is shared by "
                                    << testing::PrintToString(texts);
    std::map<wchar_t, std::wstring> found;
    for (const auto& [key, texts] : owners)
        found[key] = texts.front();
    EXPECT_EQ(found, expected);
}
