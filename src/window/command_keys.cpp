// The window's keyboard shortcuts, and the one dispatch that its menus and keys reach.
#include "window/main_window.h"

#include "window/commands.h"

#include <commctrl.h>

namespace {

// Window class names, which the system matches without regard to case.
bool has_class(HWND window, std::wstring_view name) {
    wchar_t class_name[32] = {};
    int length = GetClassNameW(window, class_name, static_cast<int>(std::size(class_name)));
    return CompareStringOrdinal(class_name, length, name.data(), static_cast<int>(name.size()),
                                TRUE) == CSTR_EQUAL;
}

// Ctrl+Z in an edit field (a combo box's own one included) undoes typing there.
bool is_text_field(HWND window) {
    return window && (has_class(window, L"Edit") || has_class(window, L"ComboBox") ||
                      has_class(GetParent(window), L"ComboBox"));
}

bool key_down(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

} // namespace

bool RegistryServiceEditor::run_command(UINT id) {
    // Menus grey what cannot run; a key still reaches the handler, which says
    // why nothing happens where that helps (Ctrl+Z with nothing to undo).
    return run_window_command(id, *this);
}

void RegistryServiceEditor::focus_search_entry() {
    SetFocus(controls_.search_entry);
    SendMessageW(controls_.search_entry, EM_SETSEL, 0, -1);
}

// Keys that work the same wherever the focus is in the window, and the
// table's own. True when the key was used up.
bool RegistryServiceEditor::handle_shortcut(const MSG& message) {
    WPARAM key = message.wParam;
    bool control = key_down(VK_CONTROL);
    bool shift = key_down(VK_SHIFT);
    bool alt = key_down(VK_MENU);
    bool menu_key = key == VK_APPS || (key == VK_F10 && shift && !control);
    if (message.message == WM_KEYUP || message.message == WM_SYSKEYUP) {
        // The menu opened on the key going down; the system would open it
        // again on the key coming up.
        return menu_key && message.hwnd == tree().handle();
    }
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
        return false;
    if (const WindowCommand* command =
            command_for_key(static_cast<UINT>(key), control, shift, alt,
                            message.hwnd == tree().handle(), is_text_field(message.hwnd))) {
        run_command(command->id);
        return true;
    }
    // The frames' access keys: frames lie under the controls they surround, so
    // "the control after the label" does not lead into them.
    if (key == 'N' && alt && !control && !shift) {
        focus_search_entry();
        return true;
    }
    if (key == 'L' && alt && !control && !shift) {
        SetFocus(controls_.log_text);
        return true;
    }
    if (message.hwnd != tree().handle())
        return false;
    if (menu_key) {
        // At the focused row, or the table's top left corner when there is none.
        POINT at{0, 0};
        int focused = ListView_GetNextItem(tree().handle(), -1, LVNI_FOCUSED);
        RECT row{};
        if (focused >= 0 && ListView_GetItemRect(tree().handle(), focused, &row, LVIR_LABEL))
            at = POINT{row.left, row.bottom};
        ClientToScreen(tree().handle(), &at);
        show_table_menu(at);
        return true;
    }
    return false;
}
