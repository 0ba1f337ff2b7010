// Draws a resizable window of labelled lists over a row of buttons, owned by the main window.
#include "window/list_window.h"

#include "system/system_error.h"
#include "window/busy_wait.h"
#include "dialogs/window_class.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

namespace {

const wchar_t LIST_WINDOW_CLASS[] = L"DorvanelListWindow";

HINSTANCE this_module() {
    return GetModuleHandleW(nullptr);
}

// Outer size for a client size at this DPI.
SIZE outer_size(SIZE client, DWORD style, DWORD ex_style, UINT dpi) {
    RECT rect{0, 0, client.cx, client.cy};
    AdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW & ~WS_MINIMIZEBOX;
constexpr DWORD WINDOW_EX_STYLE = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;

} // namespace

ListWindow::ListWindow(HWND owner, const std::wstring& title, SIZE start_size, SIZE minimum_size,
                       ListWindowHandlers handlers)
    : owner_(owner), handlers_(std::move(handlers)), start_size_(start_size),
      minimum_size_(minimum_size), dpi_(owner ? window_dpi(owner) : 96) {
    create_window({LIST_WINDOW_CLASS}, WINDOW_EX_STYLE, title, WINDOW_STYLE,
                  {CW_USEDEFAULT, CW_USEDEFAULT, 100, 100}, owner, false,
                  L"Could not create the window " + title);
    font_ = message_font(dpi_);
}

ListWindow::~ListWindow() {
    if (!window_)
        return;
    detach();
    // The owner takes the activation back before this window goes.
    if (owner_ && GetActiveWindow() == window_)
        SetActiveWindow(owner_);
    destroy_window();
}

HWND ListWindow::create_control(const wchar_t* window_class, const std::wstring& text, DWORD style,
                                DWORD ex_style) {
    HWND control = CreateWindowExW(
        ex_style, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(next_id_)), this_module(), nullptr);
    if (!control)
        throw_system_error(GetLastError(), L"Could not create a control");
    ++next_id_;
    set_control_font(control, font_.get());
    return control;
}

HWND ListWindow::add_label(const std::wstring& text) {
    HWND label = create_control(WC_STATICW, text, SS_LEFT | SS_ENDELLIPSIS);
    items_.push_back({Kind::label, label, 0, {}, {}});
    return label;
}

HWND ListWindow::add_list(const std::vector<ListColumn>& columns, DWORD extra_style,
                          DWORD extended_style, int weight) {
    HWND list = create_control(
        WC_LISTVIEWW, L"", WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | extra_style);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER |
                                                LVS_EX_LABELTIP | extended_style);
    for (size_t index = 0; index < columns.size(); ++index) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<wchar_t*>(columns[index].heading.c_str());
        column.cx = scaled(columns[index].width_at_96);
        column.iSubItem = static_cast<int>(index);
        ListView_InsertColumn(list, static_cast<int>(index), &column);
    }
    items_.push_back({Kind::list, list, weight, columns, {}});
    if (!home_focus_)
        home_focus_ = list; // until show() names another
    return list;
}

HWND ListWindow::add_button(const std::wstring& caption, int id) {
    HWND button = CreateWindowExW(
        0, WC_BUTTONW, caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0,
        10, 10, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), this_module(), nullptr);
    if (!button)
        throw_system_error(GetLastError(), L"Could not create a button");
    set_control_font(button, font_.get());
    items_.push_back({Kind::button, button, 0, {}, {}});
    return button;
}

void ListWindow::layout() {
    RECT client{};
    GetClientRect(window_, &client);
    const int padding = scaled(10);
    const int gap = scaled(6);
    const int line = font_line_height(window_, font_.get());
    const int button_height = line + scaled(10);
    const int width = std::max<int>(0, client.right - 2 * padding);

    int fixed = 2 * padding + button_height;
    int weights = 0;
    for (const Item& item : items_) {
        if (item.kind == Kind::label)
            fixed += line + gap / 2;
        if (item.kind == Kind::list) {
            fixed += gap;
            weights += item.weight;
        }
    }
    const int for_lists = std::max(0, static_cast<int>(client.bottom) - fixed);

    HDWP positions = BeginDeferWindowPos(static_cast<int>(items_.size()));
    auto put = [&](HWND control, int x, int y, int w, int h) {
        if (positions)
            positions = DeferWindowPos(positions, control, nullptr, x, y, w, h,
                                       SWP_NOZORDER | SWP_NOACTIVATE);
    };
    int y = padding;
    int button_x = padding;
    const int button_y = client.bottom - padding - button_height;
    for (const Item& item : items_) {
        switch (item.kind) {
        case Kind::label:
            put(item.control, padding, y, width, line);
            y += line + gap / 2;
            break;
        case Kind::list: {
            const int height = weights ? for_lists * item.weight / weights : 0;
            put(item.control, padding, y, width, height);
            y += height + gap;
            break;
        }
        case Kind::button: {
            const int button_width =
                std::max(text_width(window_, font_.get(), window_text(item.control)) + scaled(20),
                         scaled(75));
            put(item.control, button_x, button_y, button_width, button_height);
            button_x += button_width + gap;
            break;
        }
        }
    }
    if (positions)
        EndDeferWindowPos(positions);
}

void ListWindow::apply_dpi(UINT dpi) {
    dpi_ = dpi;
    font_ = message_font(dpi_);
    for (const Item& item : items_) {
        set_control_font(item.control, font_.get());
        for (size_t index = 0; index < item.columns.size(); ++index)
            ListView_SetColumnWidth(item.control, static_cast<int>(index),
                                    scaled(item.columns[index].width_at_96));
        fit_columns(item);
    }
}

void ListWindow::fit_columns(const Item& item) const {
    for (size_t index = 0; index < item.columns.size() && index < item.longest.size(); ++index) {
        if (!item.columns[index].fits_text)
            continue;
        int width = scaled(item.columns[index].width_at_96);
        for (const std::wstring& text : item.longest[index])
            width =
                std::max(width, ListView_GetStringWidth(item.control, text.c_str()) + scaled(16));
        ListView_SetColumnWidth(item.control, static_cast<int>(index), width);
    }
}

void ListWindow::show_rows(HWND list, const std::vector<std::vector<std::wstring>>& rows) {
    set_rows(list, rows);
    for (Item& item : items_) {
        if (item.control != list)
            continue;
        // Measuring every text of thousands of rows would stall the window;
        // the widest text is among the longest few (a proportional font).
        constexpr size_t MEASURED = 12;
        item.longest.assign(item.columns.size(), {});
        for (size_t index = 0; index < item.columns.size(); ++index) {
            if (!item.columns[index].fits_text)
                continue;
            std::vector<std::wstring>& kept = item.longest[index];
            for (const auto& row : rows) {
                if (index >= row.size())
                    continue;
                kept.push_back(row[index]);
                if (kept.size() > MEASURED) {
                    std::sort(kept.begin(), kept.end(),
                              [](const auto& a, const auto& b) { return a.size() > b.size(); });
                    kept.resize(MEASURED);
                }
            }
        }
        fit_columns(item);
    }
}

void ListWindow::enable(HWND control, bool enabled) {
    if (!enabled && GetFocus() == control)
        SetFocus(home_focus_);
    EnableWindow(control, enabled);
}

bool ListWindow::can_take_focus(HWND control) const {
    return control && IsWindow(control) && IsChild(window_, control) && IsWindowVisible(control) &&
           IsWindowEnabled(control);
}

void ListWindow::remember_focus() {
    HWND focus = GetFocus();
    if (focus && IsChild(window_, focus))
        last_focus_ = focus;
}

// As a dialog box does: the control that had the focus gets it back, or the
// first list when that one went or was greyed meanwhile. The frame itself
// never keeps it: on the frame, Tab and the access keys reach no control.
bool ListWindow::restore_focus() {
    HWND target = can_take_focus(last_focus_) ? last_focus_ : home_focus_;
    if (!can_take_focus(target))
        return false;
    SetFocus(target);
    return true;
}

// After a button's command (its boxes closed, its work done) the keys go on
// in the first list, as they do after a put-back.
void ListWindow::focus_home() {
    last_focus_ = home_focus_;
    restore_focus();
}

// The runner's boxes belong to the owner, which is disabled while this window
// runs: when the last one closes, the system finds no enabled window of ours
// to give the activation back to, so the window takes it back itself.
void ListWindow::take_input_back() {
    if (IsWindowVisible(window_))
        SetForegroundWindow(window_);
    SetActiveWindow(window_);
    focus_home();
}

void ListWindow::show(HWND focus) {
    const SIZE outer = outer_size(SIZE{scaled(start_size_.cx), scaled(start_size_.cy)},
                                  WINDOW_STYLE, WINDOW_EX_STYLE, dpi_);
    RECT owner_rect{};
    if (!owner_ || !GetWindowRect(owner_, &owner_rect))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &owner_rect, 0);
    const POINT at = centred_over(owner_rect, outer.cx, outer.cy);
    SetWindowPos(window_, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    layout();
    ShowWindow(window_, SW_SHOW);
    home_focus_ = focus;
    last_focus_ = focus;
    SetForegroundWindow(window_);
    SetFocus(focus);
}

void ListWindow::run_modal(HWND focus) {
    const bool owner_was_enabled = owner_ && !EnableWindow(owner_, FALSE);
    show(focus);
    MSG message{};
    while (!closed_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window_, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (message.message == WM_QUIT)
        PostQuitMessage(static_cast<int>(message.wParam));
    if (owner_was_enabled)
        EnableWindow(owner_, TRUE);
    ShowWindow(window_, SW_HIDE);
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

void ListWindow::set_rows(HWND list, const std::vector<std::vector<std::wstring>>& rows,
                          const std::vector<bool>* ticks) {
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
    ListView_SetItemCount(list, static_cast<int>(rows.size()));
    for (size_t row = 0; row < rows.size(); ++row) {
        // Thousands of rows take a while: messages sent to the window's
        // thread meanwhile are answered between every few hundred.
        if (row % 256 == 255)
            answer_and_paint();
        for (size_t column = 0; column < rows[row].size(); ++column) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(row);
            item.iSubItem = static_cast<int>(column);
            item.pszText = const_cast<wchar_t*>(rows[row][column].c_str());
            if (column == 0)
                ListView_InsertItem(list, &item);
            else
                ListView_SetItem(list, &item);
        }
    }
    // Ticked once the rows are in (Wine's list takes no tick with a new row).
    for (size_t row = 0; ticks && row < rows.size() && row < ticks->size(); ++row) {
        if (row % 256 == 255)
            answer_and_paint();
        ListView_SetCheckState(list, static_cast<int>(row), (*ticks)[row]);
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

std::vector<size_t> ListWindow::selected_rows(HWND list) {
    std::vector<size_t> rows;
    for (int row = ListView_GetNextItem(list, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list, row, LVNI_SELECTED))
        rows.push_back(static_cast<size_t>(row));
    return rows;
}

std::vector<size_t> ListWindow::checked_rows(HWND list) {
    std::vector<size_t> rows;
    const int count = ListView_GetItemCount(list);
    for (int row = 0; row < count; ++row)
        if (ListView_GetCheckState(list, row))
            rows.push_back(static_cast<size_t>(row));
    return rows;
}

void ListWindow::handle_failure() noexcept {
    if (!failure_)
        failure_ = std::current_exception();
    close();
}

LRESULT ListWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE:
        layout();
        return 0;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        const SIZE outer = outer_size(SIZE{scaled(minimum_size_.cx), scaled(minimum_size_.cy)},
                                      WINDOW_STYLE, WINDOW_EX_STYLE, dpi_);
        limits->ptMinTrackSize = POINT{outer.cx, outer.cy};
        return 0;
    }
    case WM_DPICHANGED: {
        apply_dpi(HIWORD(wparam));
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        layout();
        return 0;
    }
    case WM_ACTIVATE:
        // A message box of this window, or another program, takes the
        // activation; the focus comes back to the control that had it.
        if (LOWORD(wparam) == WA_INACTIVE)
            remember_focus();
        else if (!HIWORD(wparam) && restore_focus())
            return 0;
        break;
    case WM_SETFOCUS:
        restore_focus();
        return 0;
    case WM_COMMAND:
        if (handlers_.command && (lparam == 0 || HIWORD(wparam) == BN_CLICKED)) {
            handlers_.command(LOWORD(wparam));
            if (!closed_ && IsWindowEnabled(window_))
                focus_home();
        }
        return 0;
    case WM_NOTIFY:
        if (handlers_.notify)
            handlers_.notify(*reinterpret_cast<const NMHDR*>(lparam), lparam);
        return 0;
    case WM_CLOSE:
        if (handlers_.command)
            handlers_.command(IDCANCEL);
        else
            closed_ = true;
        return 0;
    default:
        if (message >= WM_APP && message <= 0xBFFF && handlers_.app_message) {
            handlers_.app_message(message, wparam, lparam);
            return 0;
        }
        break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}
