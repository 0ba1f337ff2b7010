// Draws the status bar at the window's foot: the counts and the administrator rights.
#include "window/status_bar.h"

#include "system/system_error.h"
#include "text/counted_noun.h"
#include "ui/ui_support.h"

#include <commctrl.h>

#include <array>

namespace {

enum Part { LISTED, SELECTED, RIGHTS, PART_COUNT };
constexpr std::array<int, PART_COUNT - 1> PART_WIDTHS_AT_96 = {180, 160};

} // namespace

void StatusBar::create(HWND parent, int control_id, HINSTANCE instance) {
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    bar_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0,
                           0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id)),
                           instance, nullptr);
    if (!bar_)
        throw_system_error(static_cast<LONG>(GetLastError()));
    place(0, 0, 96); // the parts exist before their texts are set
}

int StatusBar::height() const {
    RECT box{};
    GetWindowRect(bar_, &box);
    return box.bottom - box.top;
}

void StatusBar::place(int client_width, int client_height, UINT dpi) {
    // The bar sizes itself to its font along the parent's foot.
    SendMessageW(bar_, WM_SIZE, 0, MAKELPARAM(client_width, client_height));
    std::array<int, PART_COUNT> edges{};
    int x = 0;
    for (size_t part = 0; part < PART_WIDTHS_AT_96.size(); ++part) {
        x += scale_for_dpi(PART_WIDTHS_AT_96[part], dpi);
        edges[part] = x;
    }
    edges[PART_COUNT - 1] = -1; // the last part takes the rest
    SendMessageW(bar_, SB_SETPARTS, PART_COUNT, reinterpret_cast<LPARAM>(edges.data()));
}

void StatusBar::show_counts(std::size_t listed, std::size_t selected,
                            std::optional<std::size_t> found) {
    set_part(LISTED, found ? std::to_wstring(listed) + L" of " +
                                 counted_services(*found) + L" listed"
                           : counted_services(listed) + L" listed");
    set_part(SELECTED, std::to_wstring(selected) + L" selected");
}

void StatusBar::show_rights(bool administrator, const std::optional<std::wstring>& computer) {
    if (computer)
        set_part(RIGHTS,
                 (administrator ? L"Administrator on " : L"Not an administrator on ") + *computer);
    else
        set_part(RIGHTS,
                 administrator ? L"Running as administrator" : L"Not running as administrator");
}

std::wstring StatusBar::part_text(int part) const {
    auto length = LOWORD(SendMessageW(bar_, SB_GETTEXTLENGTHW, part, 0));
    std::wstring text(length + 1u, L'\0');
    SendMessageW(bar_, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

void StatusBar::set_part(int part, const std::wstring& text) {
    SendMessageW(bar_, SB_SETTEXTW, static_cast<WPARAM>(part),
                 reinterpret_cast<LPARAM>(text.c_str()));
}
