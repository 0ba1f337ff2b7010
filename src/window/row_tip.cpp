// Handles the hover tip over the service table's cells.
#include "window/row_tip.h"

#include "ui/ui_support.h"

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

void RowTip::create(HWND window, HINSTANCE instance, const ServiceTable& table, UINT dpi) {
    handle_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, instance, nullptr);
    if (!handle_)
        return; // the table works without tips
    // The table's mouse messages reach the tip through track (TTM_RELAYEVENT),
    // not through TTF_SUBCLASS: under Wine every message sent to a control
    // subclassed that way costs a round trip to its server, so one look at
    // 5,000 rows' states took 0.4 s.
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = table.handle();
    tool.uId = TABLE_TOOL_ID;
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    GetClientRect(table.handle(), &tool.rect);
    SendMessageW(handle_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    set_dpi(dpi);
}

void RowTip::set_dpi(UINT dpi) const {
    if (handle_)
        SendMessageW(handle_, TTM_SETMAXTIPWIDTH, 0, scale_for_dpi(TIP_WIDTH_AT_96, dpi));
}

void RowTip::track(const MSG& message, const ServiceTable& table) {
    if (!handle_ || message.hwnd != table.handle())
        return;
    if (message.message == WM_MOUSEMOVE) {
        POINT at{static_cast<short>(LOWORD(message.lParam)),
                 static_cast<short>(HIWORD(message.lParam))};
        auto cell = table.cell_at(at);
        if (cell != cell_) {
            cell_ = cell;
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof(tool);
            tool.hwnd = table.handle();
            tool.uId = TABLE_TOOL_ID;
            GetClientRect(table.handle(), &tool.rect);
            SendMessageW(handle_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
            SendMessageW(handle_, TTM_POP, 0, 0);
        }
    }
    if (is_relayed_to_tips(message.message))
        SendMessageW(handle_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&message));
}

LRESULT RowTip::answer(const NMHDR& header, LPARAM lparam,
                       const std::function<std::wstring(std::size_t, ServiceColumn)>& text_of) {
    if (header.code != TTN_GETDISPINFOW)
        return 0;
    auto& info = *reinterpret_cast<NMTTDISPINFOW*>(lparam);
    text_ = cell_ ? text_of(cell_->first, cell_->second) : std::wstring();
    info.lpszText = text_.data();
    return 0;
}
