#include "dialogs/modal_dialog.h"

#include "system/system_error.h"
#include "ui/input_block.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

namespace {

const wchar_t DIALOG_CLASS[] = L"DorvanelModalDialog";
const DWORD DIALOG_STYLE = WS_POPUP | WS_CAPTION | WS_SYSMENU;
const DWORD DIALOG_EX_STYLE = WS_EX_DLGMODALFRAME;
const COLORREF LINK_COLOUR = RGB(0, 0, 255);
const UINT WRAPPED_TEXT_FORMAT = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
// Room right of the measured text: a glyph can reach past its advance, and a
// static control clips a line that fills its width exactly.
const int TEXT_RIGHT_ROOM = 2;

HINSTANCE this_module() {
    return GetModuleHandleW(nullptr);
}

[[noreturn]] void throw_last_error(const std::wstring& what) {
    throw_system_error(GetLastError(), what);
}

RECT owner_area(HWND owner) {
    RECT area{};
    if (owner && GetWindowRect(owner, &area))
        return area;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

constexpr UINT_PTR LINK_KEYS_SUBCLASS_ID = 1;
constexpr UINT_PTR TICK_TIMER = 1;

bool is_activation_key(const MSG* key) {
    return key && key->message == WM_KEYDOWN &&
           (key->wParam == VK_RETURN || key->wParam == VK_SPACE);
}

// A link line that the keyboard reaches: Tab stops on it, it shows a focus
// rectangle, and Return or Space opens it as a click does.
LRESULT CALLBACK link_keys_procedure(HWND link, UINT message, WPARAM wparam, LPARAM lparam,
                                     UINT_PTR, DWORD_PTR) {
    switch (message) {
    case WM_GETDLGCODE: {
        LRESULT code = DefSubclassProc(link, message, wparam, lparam);
        if (is_activation_key(reinterpret_cast<const MSG*>(lparam)))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
        if (wparam == VK_RETURN || wparam == VK_SPACE) {
            SendMessageW(GetParent(link), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(link), STN_CLICKED),
                         reinterpret_cast<LPARAM>(link));
            return 0;
        }
        break;
    case WM_CHAR:
        if (wparam == L'\r' || wparam == L' ')
            return 0; // used on WM_KEYDOWN; no beep
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(link, nullptr, TRUE);
        break;
    case WM_PAINT: {
        LRESULT result = DefSubclassProc(link, message, wparam, lparam);
        if (GetFocus() == link) {
            RECT box{};
            GetClientRect(link, &box);
            const unique_window_dc dc = window_dc(link);
            DrawFocusRect(dc.get().dc, &box);
        }
        return result;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(link, link_keys_procedure, LINK_KEYS_SUBCLASS_ID);
        break;
    default:
        break;
    }
    return DefSubclassProc(link, message, wparam, lparam);
}

int row_width(const std::vector<SIZE>& sizes, int gap) {
    int width = 0;
    for (const SIZE& size : sizes)
        width += size.cx;
    return width + gap * static_cast<int>(sizes.empty() ? 0 : sizes.size() - 1);
}

} // namespace

ModalDialog::ModalDialog(HWND owner, const std::wstring& title, int padding)
    : owner_(owner), dpi_(window_dpi(owner)), padding_(padding) {
    create_window({DIALOG_CLASS, 0, 0, L"Could not register the dialog window class"},
                  DIALOG_EX_STYLE, title, DIALOG_STYLE, {0, 0, 0, 0}, owner, true,
                  L"Could not create the dialog window");
    // Dialogs show the program's icon, as the owner does.
    for (WPARAM kind : {WPARAM{ICON_SMALL}, WPARAM{ICON_BIG}})
        if (LRESULT icon = owner ? SendMessageW(owner, WM_GETICON, kind, 0) : 0)
            SendMessageW(window_, WM_SETICON, kind, icon);
}

ModalDialog::~ModalDialog() {
    destroy_window();
}

HFONT ModalDialog::ui_font(int points, bool underline) {
    fonts_.push_back(create_ui_font(points, dpi_, underline));
    return fonts_.back().get();
}

HFONT ModalDialog::default_font() {
    fonts_.push_back(message_font(dpi_));
    return fonts_.back().get();
}

HWND ModalDialog::create_control(const wchar_t* window_class, const std::wstring& text, DWORD style,
                                 HFONT font) {
    HWND control = CreateWindowExW(
        0, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(next_control_id_)), this_module(), nullptr);
    if (!control)
        throw_last_error(L"Could not create a dialog control");
    ++next_control_id_;
    set_control_font(control, font);
    return control;
}

SIZE ModalDialog::measure_text(const std::wstring& text, HFONT font, int wrap_width) const {
    const unique_window_dc dc = window_dc(window_, font);
    RECT bounds{0, 0, wrap_width, 0};
    UINT format = DT_CALCRECT |
                  (wrap_width > 0 ? WRAPPED_TEXT_FORMAT : DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    DrawTextW(dc.get().dc, text.c_str(), static_cast<int>(text.size()), &bounds, format);
    return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

SIZE ModalDialog::text_control_size(const std::wstring& text, HFONT font, int wrap_width) const {
    SIZE size = measure_text(text, font, wrap_width);
    size.cx += scaled(TEXT_RIGHT_ROOM);
    return size;
}

SIZE ModalDialog::button_size(const std::wstring& caption, HFONT font) const {
    SIZE text = measure_text(caption, font, 0);
    return SIZE{std::max<LONG>(text.cx + scaled(24), scaled(88)),
                std::max<LONG>(text.cy + scaled(10), scaled(25))};
}

void ModalDialog::add_row_of_one(HWND control, SIZE size, RowSpacing spacing) {
    Row row;
    row.items.push_back(Placed{control, size});
    row.spacing = RowSpacing{scaled(spacing.above), scaled(spacing.below)};
    rows_.push_back(std::move(row));
}

HWND ModalDialog::add_label(const std::wstring& text, HFONT font, RowSpacing spacing) {
    HWND label = create_control(L"STATIC", text, SS_LEFTNOWORDWRAP | SS_NOPREFIX, font);
    add_row_of_one(label, text_control_size(text, font, 0), spacing);
    return label;
}

HWND ModalDialog::add_wrapped_label(const std::wstring& text, HFONT font, int wrap_width,
                                    RowSpacing spacing) {
    // Drawn by the dialog at the width it was measured at, so that the lines
    // break exactly where the measure says; the control is as wide as the
    // longest line.
    HWND label = create_control(L"STATIC", text, SS_OWNERDRAW | SS_NOPREFIX, font);
    wrapped_texts_.push_back(WrappedText{label, scaled(wrap_width)});
    add_row_of_one(label, text_control_size(text, font, scaled(wrap_width)), spacing);
    return label;
}

HWND ModalDialog::add_link(const std::wstring& text, std::function<void()> on_click,
                           RowSpacing spacing) {
    HFONT font = ui_font(10, true);
    HWND link = create_control(L"STATIC", text,
                               SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY | WS_TABSTOP, font);
    SetWindowSubclass(link, link_keys_procedure, LINK_KEYS_SUBCLASS_ID, 0);
    links_.push_back(Link{link, std::move(on_click)});
    add_row_of_one(link, text_control_size(text, font, 0), spacing);
    return link;
}

HWND ModalDialog::add_text_field(const std::wstring& text, int width, RowSpacing spacing) {
    HFONT font = default_font();
    HWND field = create_control(L"EDIT", text, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, font);
    const SIZE line = measure_text(L"Wy", font, 0);
    add_row_of_one(field, SIZE{scaled(width), line.cy + scaled(8)}, spacing);
    text_fields_.emplace_back(field, text);
    return field;
}

std::wstring ModalDialog::text_entered(HWND field) const {
    for (const auto& [each, text] : text_fields_)
        if (each == field)
            return text;
    return {};
}

void ModalDialog::every(std::chrono::milliseconds period, std::function<bool()> tick) {
    tick_period_ = period;
    tick_ = std::move(tick);
}

std::vector<HWND> ModalDialog::add_buttons_from_right(const std::vector<std::wstring>& captions,
                                                      int gap, RowSpacing spacing) {
    HFONT font = default_font();
    Row row{{}, scaled(gap), RowSpacing{scaled(spacing.above), scaled(spacing.below)}, true};
    std::vector<HWND> created(captions.size());
    // Created from the left so that Tab moves left to right.
    for (size_t index = captions.size(); index-- > 0;) {
        created[index] = create_control(L"BUTTON", captions[index],
                                        WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY, font);
        buttons_.push_back(created[index]);
        row.items.push_back(Placed{created[index], button_size(captions[index], font)});
    }
    rows_.push_back(std::move(row));
    return created;
}

SIZE ModalDialog::lay_out_rows() {
    const int padding = scaled(padding_);
    auto sizes_of = [](const Row& row) {
        std::vector<SIZE> sizes;
        for (const Placed& item : row.items)
            sizes.push_back(item.size);
        return sizes;
    };
    int content_width = 0;
    for (const Row& row : rows_)
        content_width = std::max(content_width, row_width(sizes_of(row), row.gap));

    int y = padding;
    for (const Row& row : rows_) {
        y += row.spacing.above;
        int x = row.at_right_end ? padding + content_width - row_width(sizes_of(row), row.gap)
                                 : padding;
        int height = 0;
        for (const Placed& item : row.items) {
            SetWindowPos(item.control, nullptr, x, y, item.size.cx, item.size.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            x += item.size.cx + row.gap;
            height = std::max(height, static_cast<int>(item.size.cy));
        }
        y += height + row.spacing.below;
    }
    return SIZE{content_width + 2 * padding, y + padding};
}

void ModalDialog::size_and_centre(SIZE client) {
    RECT frame{0, 0, client.cx, client.cy};
    AdjustWindowRectExForDpi(&frame, DIALOG_STYLE, FALSE, DIALOG_EX_STYLE, dpi_);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The real frame can differ from the estimate; correct by what the client area got.
    RECT got{};
    GetClientRect(window_, &got);
    width += client.cx - got.right;
    height += client.cy - got.bottom;
    POINT at = centred_over(owner_area(owner_), width, height);
    SetWindowPos(window_, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ModalDialog::mark_default_button(HWND button) {
    for (HWND each : buttons_)
        SendMessageW(each, BM_SETSTYLE,
                     (each == button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | BS_NOTIFY, TRUE);
    default_button_ = button;
}

bool ModalDialog::is_button(HWND control) const {
    return control && std::find(buttons_.begin(), buttons_.end(), control) != buttons_.end();
}

const ModalDialog::Link* ModalDialog::link_for(HWND control) const {
    auto found = std::find_if(links_.begin(), links_.end(),
                              [control](const Link& link) { return link.control == control; });
    return control && found != links_.end() ? &*found : nullptr;
}

void ModalDialog::finish(HWND pressed) {
    if (closed_)
        return;
    closed_ = true;
    pressed_ = pressed;
    for (auto& [field, text] : text_fields_)
        text = window_text(field);
}

HWND ModalDialog::run_modal(HWND focus, HWND default_button) {
    size_and_centre(lay_out_rows());
    if (is_button(default_button))
        mark_default_button(default_button);
    else if (is_button(focus))
        mark_default_button(focus);
    focus_on_activation_ = focus;
    if (tick_)
        SetTimer(window_, TICK_TIMER, static_cast<UINT>(tick_period_.count()), nullptr);
    {
        // The owner takes no input while the dialog is open; a nested dialog
        // leaves its outer dialog blocked.
        const unique_input_block blocked = block_input(owner_);
        ShowWindow(window_, SW_SHOW);
        SetFocus(focus);
        MSG message{};
        while (!closed_) {
            BOOL got = GetMessageW(&message, nullptr, 0, 0);
            if (got == 0) {
                // The program is ending: leave the quit request to the outer loop.
                PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            if (got == -1)
                break;
            if (!IsDialogMessageW(window_, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    } // the owner takes input again before the dialog goes, so it becomes active
    destroy_window();
    if (failure_)
        std::rethrow_exception(failure_);
    return pressed_;
}

void ModalDialog::handle_failure() noexcept {
    if (!failure_)
        failure_ = std::current_exception();
    finish(nullptr);
}

void ModalDialog::end_only_when(HWND button, std::function<bool()> may_end) {
    end_checks_.emplace_back(button, std::move(may_end));
}

bool ModalDialog::may_end_with(HWND button) {
    for (const auto& [checked, may_end] : end_checks_)
        if (checked == button && !may_end())
            return false;
    return true;
}

bool ModalDialog::handle_command(WORD code, HWND control) {
    if (is_button(control)) {
        if (code == BN_CLICKED && may_end_with(control))
            finish(control);
        else if (code == BN_SETFOCUS)
            mark_default_button(control); // Return presses the focused button
        return true;
    }
    if (const Link* link = link_for(control)) {
        if (code == STN_CLICKED) {
            // No exception may cross the window procedure: end the dialog and
            // hand it to run_modal's caller instead.
            try {
                link->on_click();
            } catch (...) {
                failure_ = std::current_exception();
                finish(nullptr);
            }
        }
        return true;
    }
    return false;
}

bool ModalDialog::draw_wrapped_text(const DRAWITEMSTRUCT& item) const {
    auto found =
        std::find_if(wrapped_texts_.begin(), wrapped_texts_.end(),
                     [&item](const WrappedText& text) { return text.control == item.hwndItem; });
    if (found == wrapped_texts_.end())
        return false;
    HDC dc = item.hDC;
    FillRect(dc, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    auto font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
    HGDIOBJ previous_font = SelectObject(dc, font);
    int previous_mode = SetBkMode(dc, TRANSPARENT);
    COLORREF previous_colour = SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    std::wstring text = window_text(item.hwndItem);
    RECT lines = item.rcItem;
    lines.right = lines.left + found->wrap_width;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &lines, WRAPPED_TEXT_FORMAT);
    SetTextColor(dc, previous_colour);
    SetBkMode(dc, previous_mode);
    SelectObject(dc, previous_font);
    return true;
}

LRESULT ModalDialog::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    HWND window = window_;
    switch (message) {
    case WM_COMMAND:
        if (handle_command(HIWORD(wparam), reinterpret_cast<HWND>(lparam)))
            return 0;
        if (LOWORD(wparam) == IDCANCEL) { // Escape
            finish(nullptr);
            return 0;
        }
        break;
    case DM_GETDEFID:
        return default_button_ ? MAKELRESULT(GetDlgCtrlID(default_button_), DC_HASDEFID) : 0;
    case WM_NEXTDLGCTL: { // Tab and Shift+Tab
        HWND next = LOWORD(lparam) ? reinterpret_cast<HWND>(wparam)
                                   : GetNextDlgTabItem(window, GetFocus(), wparam != 0);
        if (next)
            SetFocus(next);
        return 0;
    }
    case WM_ACTIVATE:
        // Keep the focused control across a switch to another window and back.
        if (LOWORD(wparam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(window, focus))
                focus_on_activation_ = focus;
        } else if (focus_on_activation_ && IsWindow(focus_on_activation_)) {
            SetFocus(focus_on_activation_);
            return 0;
        }
        break;
    case WM_DRAWITEM:
        if (draw_wrapped_text(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)))
            return TRUE;
        break;
    case WM_CTLCOLORSTATIC:
        if (link_for(reinterpret_cast<HWND>(lparam))) {
            HDC dc = reinterpret_cast<HDC>(wparam);
            SetTextColor(dc, LINK_COLOUR);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_SETCURSOR:
        if (link_for(reinterpret_cast<HWND>(wparam))) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_TIMER:
        if (wparam == TICK_TIMER && tick_ && !closed_ && tick_())
            finish(nullptr);
        return 0;
    case WM_CLOSE: // the title bar's close box
        finish(nullptr);
        return 0;
    case WM_DESTROY:
        closed_ = true;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}
