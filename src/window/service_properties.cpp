// Draws the table's "Properties…" window: one service on tabs, as the services console shows it.
#include "window/service_properties.h"
#include "ui/input_block.h"
#include "dialogs/window_class.h"

#include "core/service_facts.h"
#include "system/system_error.h"
#include "text/registry_name.h"
#include "ui/ui_support.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

namespace {

const wchar_t PROPERTIES_CLASS[] = L"DorvanelServiceProperties";

// 440×470 at 96 DPI is 880×940 at 200 %: inside the work area of a
// 1920×1080 screen with its taskbar; a smaller work area shrinks the window
// (place_in_work_area) and the lists and the description take what is left.
constexpr SIZE CLIENT_SIZE{440, 470};

constexpr DWORD WINDOW_STYLE = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD WINDOW_EX_STYLE = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;

enum ControlId : int {
    ID_TABS = 3000,
    ID_STARTUP = 3001,
    ID_START = 3002, // StateCommand order from here
    ID_STOP = 3003,
    ID_PAUSE = 3004,
    ID_RESUME = 3005,
    ID_APPLY = 3006,
    ID_DEPENDS_TREE = 3007,
    ID_DEPENDENTS_TREE = 3008,
};

const wchar_t* const PAGE_NAMES[] = {L"General",      L"Log On",   L"Recovery",
                                     L"Dependencies", L"Triggers", L"Details"};
// The services console's own words for an empty tree.
const std::wstring NO_DEPENDENCIES = L"<No Dependencies>";

HINSTANCE this_module() {
    return GetModuleHandleW(nullptr);
}

// The work area of the owner's monitor: the screen less the taskbar
// (Microsoft Learn, "MONITORINFO structure", rcWork).
RECT work_area_of(HWND owner) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR monitor = MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST);
    if (monitor && GetMonitorInfoW(monitor, &info))
        return info.rcWork;
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

std::wstring account_text(const std::wstring& object_name) {
    return object_name.empty() || object_name == L"LocalSystem" ? L"Local System account"
                                                                : object_name;
}

std::wstring status_word(const ServiceDetails& details) {
    if (!details.state)
        return L"Not known to the Service Control Manager";
    const std::wstring word = service_status_word(static_cast<unsigned long>(*details.state));
    return word.empty() ? std::to_wstring(static_cast<std::uint32_t>(*details.state)) : word;
}

void set_list_rows(HWND list, const std::vector<DetailRow>& rows) {
    ListView_DeleteAllItems(list);
    for (size_t row = 0; row < rows.size(); ++row) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(row);
        item.pszText = const_cast<wchar_t*>(rows[row].label.c_str());
        ListView_InsertItem(list, &item);
        ListView_SetItemText(list, static_cast<int>(row), 1,
                             const_cast<wchar_t*>(rows[row].value.c_str()));
    }
}

} // namespace

std::wstring service_properties_title(const ServiceDetails& details) {
    return (details.display_name.empty() ? details.key_name : details.display_name) +
           L" Properties";
}

ServicePropertiesWindow::ServicePropertiesWindow(HWND owner, PropertiesPlace place,
                                                 ServiceDetails facts, PropertiesActions actions)
    : owner_(owner), place_(std::move(place)), details_(std::move(facts)),
      actions_(std::move(actions)), dependencies_(details_.all_links),
      offered_(offered_start_types(details_.type)), dpi_(place_.dpi) {
    create_window({PROPERTIES_CLASS}, WINDOW_EX_STYLE, service_properties_title(details_),
                  WINDOW_STYLE, {CW_USEDEFAULT, CW_USEDEFAULT, 100, 100}, owner, false,
                  L"Could not create the Properties window");
    font_ = message_font(dpi_);
    create_tabs();
    create_pages();
    fill_general_page();
    fill_dependency_trees();
    show_page(general_page);
}

ServicePropertiesWindow::~ServicePropertiesWindow() {
    detach();
    if (owner_ && GetActiveWindow() == window_)
        SetActiveWindow(owner_);
    destroy_window();
}

int ServicePropertiesWindow::scaled(int pixels_at_96) const {
    return scale_for_dpi(pixels_at_96, dpi_);
}

HWND ServicePropertiesWindow::add(Page page, const wchar_t* window_class, const std::wstring& text,
                                  DWORD style, int id, DWORD ex_style) {
    HWND control = CreateWindowExW(ex_style, window_class, text.c_str(), WS_CHILD | style, 0, 0, 10,
                                   10, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   this_module(), nullptr);
    if (!control)
        throw_system_error(GetLastError(), L"Could not create a control");
    set_control_font(control, font_.get());
    if (page != page_count)
        pages_[static_cast<size_t>(page)].push_back(control);
    return control;
}

HWND ServicePropertiesWindow::add_label(Page page, const std::wstring& text) {
    return add(page, WC_STATICW, text, SS_LEFT);
}

// Read-only edits: the text can be selected and copied, and Tab reaches it.
HWND ServicePropertiesWindow::add_text(Page page, const std::wstring& text, bool lines) {
    const DWORD style = WS_TABSTOP | ES_READONLY |
                        (lines ? ES_MULTILINE | WS_VSCROLL | ES_AUTOVSCROLL : ES_AUTOHSCROLL);
    return add(page, WC_EDITW, text, style, 0, WS_EX_CLIENTEDGE);
}

HWND ServicePropertiesWindow::add_list(Page page) {
    HWND list = add(page, WC_LISTVIEWW, L"",
                    WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL |
                        LVS_NOSORTHEADER);
    ListView_SetExtendedListViewStyle(list,
                                      LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
    const std::pair<const wchar_t*, int> columns[] = {{L"Property", 150}, {L"Value", 250}};
    for (int index = 0; index < 2; ++index) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<wchar_t*>(columns[index].first);
        column.cx = scaled(columns[index].second);
        column.iSubItem = index;
        ListView_InsertColumn(list, index, &column);
    }
    return list;
}

HWND ServicePropertiesWindow::add_tree(Page page, int id) {
    return add(page, WC_TREEVIEWW, L"",
               WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                   TVS_SHOWSELALWAYS,
               id);
}

void ServicePropertiesWindow::create_tabs() {
    tabs_ =
        add(page_count, WC_TABCONTROLW, L"", WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, ID_TABS);
    for (int page = 0; page < page_count; ++page) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(PAGE_NAMES[page]);
        TabCtrl_InsertItem(tabs_, page, &item);
    }
}

// Access keys are unique over every page (the window is one dialog): d, e,
// h, y, s, t, p, r, a here; l, c, o, n, g, f on the other pages.
void ServicePropertiesWindow::create_general_page() {
    add_label(general_page, L"Service name:");
    add_text(general_page, details_.key_name);
    add_label(general_page, L"&Display name:");
    add_text(general_page, details_.display_name);
    add_label(general_page, L"D&escription:");
    add_text(general_page, details_.description, true);
    add_label(general_page, L"Pat&h to executable:");
    add_text(general_page, details_.image_path);
    add_label(general_page, L"Startup t&ype:");
    startup_box_ = add(general_page, WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                       ID_STARTUP);
    for (PropertiesStartType start : offered_)
        SendMessageW(startup_box_, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(properties_start_type_name(start).c_str()));
    add(general_page, WC_STATICW, L"", SS_ETCHEDHORZ);
    add_label(general_page, L"Service status:");
    status_text_ = add(general_page, WC_STATICW, L"", SS_LEFT | SS_NOPREFIX);
    const wchar_t* const captions[] = {L"&Start", L"S&top", L"&Pause", L"&Resume"};
    for (size_t index = 0; index < state_buttons_.size(); ++index)
        state_buttons_[index] = add(general_page, WC_BUTTONW, captions[index],
                                    WS_TABSTOP | BS_PUSHBUTTON, ID_START + static_cast<int>(index));
}

void ServicePropertiesWindow::create_pages() {
    create_general_page();

    add_label(log_on_page, L"&Log on as:");
    add_text(log_on_page, account_text(details_.object_name));

    add_label(recovery_page, L"Failure a&ctions:");
    set_list_rows(add_list(recovery_page), service_recovery_rows(details_));

    add_label(dependencies_page, L"This service depends &on these system components:");
    depends_tree_ = add_tree(dependencies_page, ID_DEPENDS_TREE);
    add_label(dependencies_page, L"These system components depe&nd on this service:");
    dependents_tree_ = add_tree(dependencies_page, ID_DEPENDENTS_TREE);

    add_label(triggers_page, L"Tri&ggers that start or stop this service:");
    std::vector<DetailRow> trigger_rows = service_trigger_rows(details_);
    if (trigger_rows.empty())
        trigger_rows.push_back({L"Triggers", L"(none)"});
    set_list_rows(add_list(triggers_page), trigger_rows);

    add_label(details_page, L"All &facts:");
    set_list_rows(add_list(details_page), service_detail_rows(details_));

    const wchar_t* const captions[] = {L"OK", L"Cancel", L"&Apply"};
    const int ids[] = {IDOK, IDCANCEL, ID_APPLY};
    for (size_t index = 0; index < dialog_buttons_.size(); ++index)
        dialog_buttons_[index] = add(
            page_count, WC_BUTTONW, captions[index],
            WS_VISIBLE | WS_TABSTOP | (index == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), ids[index]);
    apply_button_ = dialog_buttons_[2];
}

// What the General page says now, from the last facts read; Apply greyed.
void ServicePropertiesWindow::fill_general_page() {
    const std::optional<PropertiesStartType> present =
        present_start_type(details_.start, details_.delayed);
    const auto at =
        present ? std::find(offered_.begin(), offered_.end(), *present) : offered_.end();
    SendMessageW(startup_box_, CB_SETCURSEL,
                 at == offered_.end() ? static_cast<WPARAM>(-1)
                                      : static_cast<WPARAM>(at - offered_.begin()),
                 0);
    SetWindowTextW(status_text_, status_word(details_).c_str());
    const StateButtons allowed =
        state_buttons(details_.state, details_.controls_accepted, details_.start);
    const bool enabled[] = {allowed.start, allowed.stop, allowed.pause, allowed.resume};
    for (size_t index = 0; index < state_buttons_.size(); ++index) {
        if (!enabled[index] && GetFocus() == state_buttons_[index])
            SetFocus(tabs_);
        EnableWindow(state_buttons_[index], enabled[index]);
    }
    update_apply();
}

void ServicePropertiesWindow::fill_dependency_trees() {
    for (HWND tree : {depends_tree_, dependents_tree_}) {
        TreeView_DeleteAllItems(tree);
        insert_tree_children(tree, TVI_ROOT, DependencyEntry{details_.key_name, false},
                             tree == dependents_tree_);
    }
}

// One level of the tree, when it is first opened: each entry that has
// entries of its own gets a button. An entry already on the way up from it
// (a loop of dependencies) gets none, so that opening never ends.
void ServicePropertiesWindow::insert_tree_children(HWND tree, HTREEITEM parent,
                                                   const DependencyEntry& entry, bool dependents) {
    const std::vector<DependencyEntry> children =
        dependents ? dependencies_.dependents(entry) : dependencies_.depends_on(entry);
    if (children.empty() && parent == TVI_ROOT) {
        TVINSERTSTRUCTW insert{};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = const_cast<wchar_t*>(NO_DEPENDENCIES.c_str());
        TreeView_InsertItem(tree, &insert);
        return;
    }
    std::vector<std::wstring> above{registry_name_key(entry.name)};
    for (HTREEITEM item = parent; item && item != TVI_ROOT; item = TreeView_GetParent(tree, item)) {
        TVITEMW read{};
        read.mask = TVIF_PARAM;
        read.hItem = item;
        TreeView_GetItem(tree, &read);
        above.push_back(registry_name_key(reinterpret_cast<DependencyEntry*>(read.lParam)->name));
    }
    for (const DependencyEntry& child : children) {
        tree_entries_.push_back(child);
        const bool loops =
            std::find(above.begin(), above.end(), registry_name_key(child.name)) != above.end();
        const bool has_more = !loops && !(dependents ? dependencies_.dependents(child)
                                                     : dependencies_.depends_on(child))
                                             .empty();
        const std::wstring text = child.group ? child.name + L" (group)" : child.name;
        TVINSERTSTRUCTW insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
        insert.item.pszText = const_cast<wchar_t*>(text.c_str());
        insert.item.lParam = reinterpret_cast<LPARAM>(&tree_entries_.back());
        insert.item.cChildren = has_more ? 1 : 0;
        TreeView_InsertItem(tree, &insert);
    }
}

void ServicePropertiesWindow::show_page(int page) {
    shown_page_ = page;
    TabCtrl_SetCurSel(tabs_, page);
    HWND focus = GetFocus();
    for (int index = 0; index < page_count; ++index)
        for (HWND control : pages_[static_cast<size_t>(index)]) {
            if (index != page && control == focus)
                SetFocus(tabs_);
            ShowWindow(control, index == page ? SW_SHOW : SW_HIDE);
        }
}

// Centred over the owner, and moved and shrunk into the work area where it
// would reach past it (a window taller than the screen has its title bar
// off the top, where it cannot be moved back).
void ServicePropertiesWindow::place_in_work_area() {
    RECT outer{0, 0, scaled(CLIENT_SIZE.cx), scaled(CLIENT_SIZE.cy)};
    AdjustWindowRectExForDpi(&outer, WINDOW_STYLE, FALSE, WINDOW_EX_STYLE, dpi_);
    const RECT area = place_.work_area ? place_.work_area(owner_) : work_area_of(owner_);
    const int width = std::min<int>(outer.right - outer.left, area.right - area.left);
    const int height = std::min<int>(outer.bottom - outer.top, area.bottom - area.top);
    RECT owner_rect = area;
    if (owner_)
        GetWindowRect(owner_, &owner_rect);
    POINT at = centred_over(owner_rect, width, height);
    at.x = std::clamp<int>(at.x, area.left, area.right - width);
    at.y = std::clamp<int>(at.y, area.top, area.bottom - height);
    SetWindowPos(window_, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    layout();
}

void ServicePropertiesWindow::layout() {
    RECT client{};
    GetClientRect(window_, &client);
    const int padding = scaled(8);
    const int line = font_line_height(window_, font_.get());
    const int button_height = line + scaled(10);
    const int button_width = scaled(75);
    const int button_y = client.bottom - padding - button_height;
    int x = client.right - padding;
    for (auto button = dialog_buttons_.rbegin(); button != dialog_buttons_.rend(); ++button) {
        x -= button_width;
        MoveWindow(*button, x, button_y, button_width, button_height, TRUE);
        x -= scaled(6);
    }
    MoveWindow(tabs_, padding, padding, std::max<int>(0, client.right - 2 * padding),
               std::max(0, button_y - 2 * padding), TRUE);
    RECT area{};
    GetWindowRect(tabs_, &area);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&area), 2);
    TabCtrl_AdjustRect(tabs_, FALSE, &area);
    InflateRect(&area, -scaled(6), -scaled(6));
    layout_general(area);
    layout_fill(log_on_page, area);
    layout_fill(recovery_page, area);
    layout_dependencies(area);
    layout_fill(triggers_page, area);
    layout_fill(details_page, area);
}

// Labels on the left, each field beside its label; the description takes
// up to four lines of what the rest leaves.
void ServicePropertiesWindow::layout_general(const RECT& area) {
    const std::vector<HWND>& page = pages_[general_page];
    const int line = font_line_height(window_, font_.get());
    const int field = line + scaled(8);
    const int gap = scaled(7);
    const int button_height = line + scaled(10);
    int label_width = 0;
    for (size_t index : {0, 2, 4, 8, 11})
        label_width =
            std::max(label_width, text_width(window_, font_.get(), window_text(page[index])));
    label_width += scaled(10);
    const int width = area.right - area.left;
    const int fixed = 4 * (field + gap) + line + gap + 2 + gap + line + gap + button_height;
    const int description =
        std::clamp(static_cast<int>(area.bottom - area.top) - fixed, field, 4 * line + scaled(8));
    int y = area.top;
    auto row = [&](size_t label, size_t control, int height) {
        MoveWindow(page[label], area.left, y + scaled(4), label_width, line, TRUE);
        MoveWindow(page[control], area.left + label_width, y, width - label_width, height, TRUE);
        y += height + gap;
    };
    row(0, 1, field);
    row(2, 3, field);
    row(4, 5, description);
    MoveWindow(page[6], area.left, y, width, line, TRUE);
    y += line + scaled(2);
    MoveWindow(page[7], area.left, y, width, field, TRUE);
    y += field + gap;
    // A drop-down list's height includes its list.
    MoveWindow(page[8], area.left, y + scaled(4), label_width, line, TRUE);
    MoveWindow(page[9], area.left + label_width, y, std::min(width - label_width, scaled(220)),
               field + scaled(160), TRUE);
    y += field + gap;
    MoveWindow(page[10], area.left, y, width, 2, TRUE);
    y += 2 + gap;
    row(11, 12, line);
    int x = area.left;
    const int button_width = std::min(scaled(75), (width - 3 * scaled(6)) / 4);
    for (HWND button : state_buttons_) {
        MoveWindow(button, x, y, button_width, button_height, TRUE);
        x += button_width + scaled(6);
    }
}

// A label over one list that takes the rest of the page.
void ServicePropertiesWindow::layout_fill(Page page, const RECT& area) {
    const std::vector<HWND>& controls = pages_[static_cast<size_t>(page)];
    const int line = font_line_height(window_, font_.get());
    const int width = area.right - area.left;
    MoveWindow(controls[0], area.left, area.top, width, line, TRUE);
    const int top = area.top + line + scaled(4);
    MoveWindow(controls[1], area.left, top, width, std::max(0, static_cast<int>(area.bottom) - top),
               TRUE);
    if (page == log_on_page)
        return; // a field, not a list
    // The values take what the labels leave, less a scroll bar's width.
    RECT inside{};
    GetClientRect(controls[1], &inside);
    const int label_width = ListView_GetColumnWidth(controls[1], 0);
    ListView_SetColumnWidth(controls[1], 1,
                            std::max(scaled(120), static_cast<int>(inside.right) - label_width -
                                                      GetSystemMetricsForDpi(SM_CXVSCROLL, dpi_)));
}

void ServicePropertiesWindow::layout_dependencies(const RECT& area) {
    const std::vector<HWND>& controls = pages_[dependencies_page];
    const int line = font_line_height(window_, font_.get());
    const int width = area.right - area.left;
    const int gap = scaled(8);
    const int tree_height =
        std::max(0, (static_cast<int>(area.bottom - area.top) - 2 * (line + scaled(4)) - gap) / 2);
    int y = area.top;
    for (size_t index = 0; index < 4; index += 2) {
        MoveWindow(controls[index], area.left, y, width, line, TRUE);
        y += line + scaled(4);
        MoveWindow(controls[index + 1], area.left, y, width, tree_height, TRUE);
        y += tree_height + gap;
    }
}

void ServicePropertiesWindow::apply_dpi(UINT dpi) {
    dpi_ = dpi;
    font_ = message_font(dpi_);
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        set_control_font(child, font_.get());
}

std::optional<PropertiesStartType> ServicePropertiesWindow::chosen_start_type() const {
    const LRESULT chosen = SendMessageW(startup_box_, CB_GETCURSEL, 0, 0);
    if (chosen < 0 || static_cast<size_t>(chosen) >= offered_.size())
        return std::nullopt;
    return offered_[static_cast<size_t>(chosen)];
}

void ServicePropertiesWindow::update_apply() {
    const std::optional<PropertiesStartType> chosen = chosen_start_type();
    const bool changed = chosen && chosen != present_start_type(details_.start, details_.delayed);
    if (!changed && GetFocus() == apply_button_)
        SetFocus(startup_box_);
    EnableWindow(apply_button_, changed);
}

// True when there was nothing to apply or the change was written.
bool ServicePropertiesWindow::apply() {
    if (!IsWindowEnabled(apply_button_))
        return true;
    const std::optional<PropertiesStartType> chosen = chosen_start_type();
    bool written = false;
    run_action([&] { written = actions_.set_start_type(*chosen); },
               [&] {
                   if (written)
                       return;
                   // Declined or refused: the choice stays, so that Apply can be pressed again.
                   const auto at = std::find(offered_.begin(), offered_.end(), *chosen);
                   SendMessageW(startup_box_, CB_SETCURSEL,
                                static_cast<WPARAM>(at - offered_.begin()), 0);
                   update_apply();
               });
    return written;
}

void ServicePropertiesWindow::run_state_command(StateCommand command) {
    run_action([&] { actions_.control(command); });
}

// The runner's boxes belong to the owner, disabled while this window runs:
// this window takes no input meanwhile and takes the activation back after.
void ServicePropertiesWindow::run_action(const std::function<void()>& action,
                                         const std::function<void()>& after) {
    HWND focus = GetFocus();
    EnableWindow(window_, FALSE);
    try {
        action();
        if (std::optional<ServiceDetails> again = actions_.read_again()) {
            details_ = std::move(*again);
            fill_general_page();
        }
        if (after)
            after();
    } catch (...) {
        EnableWindow(window_, TRUE);
        throw;
    }
    EnableWindow(window_, TRUE);
    SetForegroundWindow(window_);
    SetActiveWindow(window_);
    SetFocus(focus && IsWindow(focus) && IsWindowEnabled(focus) ? focus : tabs_);
}

void ServicePropertiesWindow::close() noexcept {
    closed_ = true;
    PostMessageW(window_, WM_NULL, 0, 0);
}

// Ctrl+Tab and Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp go to the next
// and the previous page, as in Windows' property sheets.
bool ServicePropertiesWindow::handle_page_keys(const MSG& message) {
    if (message.message != WM_KEYDOWN || !(GetKeyState(VK_CONTROL) & 0x8000))
        return false;
    int step = 0;
    if (message.wParam == VK_TAB)
        step = (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1;
    else if (message.wParam == VK_NEXT)
        step = 1;
    else if (message.wParam == VK_PRIOR)
        step = -1;
    if (step == 0)
        return false;
    show_page((shown_page_ + step + page_count) % page_count);
    SetFocus(tabs_);
    return true;
}

void ServicePropertiesWindow::run_modal() {
    unique_input_block owner_blocked = block_input(owner_);
    place_in_work_area();
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    SetFocus(tabs_);
    MSG message{};
    while (!closed_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if ((message.hwnd == window_ || IsChild(window_, message.hwnd)) &&
            (handle_page_keys(message) || IsDialogMessageW(window_, &message)))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (message.message == WM_QUIT)
        PostQuitMessage(static_cast<int>(message.wParam));
    owner_blocked.reset();
    ShowWindow(window_, SW_HIDE);
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

void ServicePropertiesWindow::handle_failure() noexcept {
    if (!failure_)
        failure_ = std::current_exception();
    close();
}

LRESULT ServicePropertiesWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_COMMAND:
        handle_command(LOWORD(wparam), HIWORD(wparam));
        return 0;
    case WM_NOTIFY:
        return handle_notify(*reinterpret_cast<const NMHDR*>(lparam), lparam);
    case WM_CLOSE:
        close();
        return 0;
    case WM_CTLCOLORSTATIC: {
        // Labels and read-only fields sit on the tabs' page, which Common
        // Controls 6 paints in the window colour, not the dialog's face.
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_DPICHANGED: {
        place_.dpi = HIWORD(wparam);
        apply_dpi(place_.dpi);
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        place_in_work_area();
        return 0;
    }
    default:
        return DefWindowProcW(window_, message, wparam, lparam);
    }
}

void ServicePropertiesWindow::handle_command(int id, int code) {
    switch (id) {
    case IDOK:
        if (apply())
            close();
        return;
    case IDCANCEL:
        close();
        return;
    case ID_APPLY:
        apply();
        return;
    case ID_STARTUP:
        if (code == CBN_SELCHANGE)
            update_apply();
        return;
    case ID_START:
    case ID_STOP:
    case ID_PAUSE:
    case ID_RESUME:
        if (code == BN_CLICKED)
            run_state_command(static_cast<StateCommand>(id - ID_START));
        return;
    default:
        return;
    }
}

LRESULT ServicePropertiesWindow::handle_notify(const NMHDR& header, LPARAM lparam) {
    if (header.hwndFrom == tabs_ && header.code == TCN_SELCHANGE) {
        show_page(TabCtrl_GetCurSel(tabs_));
        return 0;
    }
    // The item's lParam comes with the notification (Microsoft Learn,
    // "TVN_ITEMEXPANDING notification code"); its level is added once.
    if ((header.hwndFrom == depends_tree_ || header.hwndFrom == dependents_tree_) &&
        header.code == TVN_ITEMEXPANDINGW) {
        const auto& view = *reinterpret_cast<const NMTREEVIEWW*>(lparam);
        if (view.action == TVE_EXPAND && !TreeView_GetChild(header.hwndFrom, view.itemNew.hItem) &&
            view.itemNew.lParam)
            insert_tree_children(header.hwndFrom, view.itemNew.hItem,
                                 *reinterpret_cast<const DependencyEntry*>(view.itemNew.lParam),
                                 header.hwndFrom == dependents_tree_);
        return FALSE;
    }
    return 0;
}
