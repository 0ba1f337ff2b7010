// Hover tips on the service table's rows.
#include "window/main_window.h"

#include "core/windows_names.h"

#include <commctrl.h>

namespace {

constexpr UINT_PTR TABLE_TOOL_ID = 1;
constexpr int TIP_WIDTH_AT_96 = 480;

// The mouse messages a tip takes (Microsoft Learn, "TTM_RELAYEVENT message").
bool is_relayed_to_tips(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return true;
    default:
        return false;
    }
}

} // namespace

void RegistryServiceEditor::create_row_tips() {
    row_tip_ =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
    if (!row_tip_)
        return; // the table works without tips
    // The table's mouse messages reach the tip through track_row_tip
    // (TTM_RELAYEVENT), not through TTF_SUBCLASS: under Wine every message
    // sent to a control subclassed that way costs a round trip to its server,
    // so one look at 5,000 rows' states took 0.4 s.
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = tree_.handle();
    tool.uId = TABLE_TOOL_ID;
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    GetClientRect(tree_.handle(), &tool.rect);
    SendMessageW(row_tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(row_tip_, TTM_SETMAXTIPWIDTH, 0, scale_for_dpi(TIP_WIDTH_AT_96, dpi_));
}

std::wstring RegistryServiceEditor::row_tip_text(size_t row, ServiceColumn column) const {
    if (row >= tree_.rows().size())
        return {};
    const TableRow& table_row = tree_.rows()[row];
    std::wstring text;
    if (tree_.cell_is_cut_off(row, column))
        text = table_row.cells[static_cast<size_t>(column)];
    // With the choice off the row holds the stored texts: Windows' names are
    // resolved for this one row when its tip is shown (once per reference).
    const std::wstring description =
        windows_names_ ? table_row.description
                       : tip_description_of(computer(), table_row.cells[0], table_row.cells[1],
                                            table_row.description);
    if (!description.empty()) {
        if (!text.empty())
            text += L"\r\n\r\n";
        text += description;
    }
    // What the Service Control Manager says now, and a delayed automatic start.
    std::vector<std::wstring> status = row_status_tip(row);
    for (size_t index = 0; index < status.size(); ++index) {
        if (!text.empty())
            text += index == 0 ? L"\r\n\r\n" : L"\r\n";
        text += status[index];
    }
    return text;
}

// Follows the mouse over the table: a new cell gets its own tip. Every mouse
// message the tip takes is relayed to it, after the cell is known.
void RegistryServiceEditor::track_row_tip(const MSG& message) {
    if (!row_tip_ || message.hwnd != tree_.handle())
        return;
    if (message.message == WM_MOUSEMOVE) {
        POINT at{static_cast<short>(LOWORD(message.lParam)),
                 static_cast<short>(HIWORD(message.lParam))};
        auto cell = tree_.cell_at(at);
        if (cell != tip_cell_) {
            tip_cell_ = cell;
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof(tool);
            tool.hwnd = tree_.handle();
            tool.uId = TABLE_TOOL_ID;
            GetClientRect(tree_.handle(), &tool.rect);
            SendMessageW(row_tip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
            SendMessageW(row_tip_, TTM_POP, 0, 0);
        }
    }
    if (is_relayed_to_tips(message.message))
        SendMessageW(row_tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&message));
}

LRESULT RegistryServiceEditor::handle_tip_notify(const NMHDR& header, LPARAM lparam) {
    if (header.code != TTN_GETDISPINFOW)
        return 0;
    auto& info = *reinterpret_cast<NMTTDISPINFOW*>(lparam);
    // The tip reads the text after this returns; the window keeps it meanwhile.
    tip_text_ = tip_cell_ ? row_tip_text(tip_cell_->first, tip_cell_->second) : std::wstring();
    info.lpszText = tip_text_.data();
    return 0;
}
