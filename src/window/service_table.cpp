// Draws the service table: a virtual report list view whose rows live here.
#include "window/service_table.h"

#include "core/window_settings.h"
#include "handles/scope_exit.h"

#include "system/system_error.h"
#include "ui/ui_support.h"
#include "window/window_theme.h"

#include <algorithm>
#include <unordered_set>

namespace {

constexpr std::array<int, SERVICE_COLUMN_COUNT> COLUMN_WIDTHS_AT_96 = {210, 280, 130, 500, 90, 300,
                                                                       150, 130, 180, 180, 90};

static_assert(REMEMBERED_COLUMN_COUNT + ADDED_REMEMBERED_COLUMN_COUNT == SERVICE_COLUMN_COUNT &&
              ADDED_COLUMN_HEADINGS.size() == ADDED_REMEMBERED_COLUMN_COUNT);

int column_index(ServiceColumn column) {
    return static_cast<int>(column);
}

} // namespace

ServiceTable::ServiceTable() : wanted_widths_at_96_(COLUMN_WIDTHS_AT_96) {}

auto ServiceTable::suppress_selection_events() {
    const bool before = std::exchange(suppress_selection_events_, true);
    return scope_exit([this, before] { suppress_selection_events_ = before; });
}

void ServiceTable::create(HWND parent, int control_id, HINSTANCE instance) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | WS_CLIPSIBLINGS | LVS_REPORT |
                  LVS_OWNERDATA | LVS_SHOWSELALWAYS;
    list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", style, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id)), instance,
                            nullptr);
    if (!list_)
        throw_system_error(static_cast<LONG>(GetLastError()));
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    // The list view's own procedure is replaced, not chained with
    // SetWindowSubclass: under Wine every message through that chain costs a
    // round trip to its server (about 90 us), which made one look at 5,000
    // rows' states take 0.45 s; a replaced procedure costs what a call does.
    // Nothing else subclasses this list view. (Microsoft Learn,
    // "SetWindowLongPtrW function", GWLP_WNDPROC; the replaced procedure is
    // called through CallWindowProcW.)
    SetWindowLongPtrW(list_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    list_procedure_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ServiceTable::list_procedure)));
    use_explorer_theme(list_);
    for (int index = 0; index < static_cast<int>(SERVICE_COLUMN_COUNT); ++index) {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = shown(static_cast<ServiceColumn>(index))
                        ? COLUMN_WIDTHS_AT_96[static_cast<std::size_t>(index)]
                        : 0;
        column.pszText = const_cast<wchar_t*>(L"");
        column.iSubItem = index;
        ListView_InsertColumn(list_, index, &column);
    }
    // Status is the fifth column in copies and files, but shown before the
    // long ImagePath, where it stays in sight; the added columns follow.
    std::array<int, SERVICE_COLUMN_COUNT> shown_order = {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10};
    ListView_SetColumnOrderArray(list_, static_cast<int>(shown_order.size()), shown_order.data());
}

bool ServiceTable::shown(ServiceColumn column) const {
    return static_cast<std::size_t>(column) < REMEMBERED_COLUMN_COUNT || added_.shows(column);
}

// A hidden column is one of no width: the list view has no hidden state, and
// removing a column would renumber the subitems after it (Microsoft Learn,
// "LVM_DELETECOLUMN message"; "LVM_SETCOLUMNWIDTH message").
void ServiceTable::set_column_widths(UINT dpi) {
    for (std::size_t index = 0; index < SERVICE_COLUMN_COUNT; ++index)
        ListView_SetColumnWidth(list_, static_cast<int>(index),
                                shown(static_cast<ServiceColumn>(index))
                                    ? scale_for_dpi(wanted_widths_at_96_[index], dpi)
                                    : 0);
}

void ServiceTable::use_column_widths_at_96(const ColumnWidthsAt96& widths, UINT dpi) {
    std::copy(widths.begin(), widths.end(), wanted_widths_at_96_.begin());
    set_column_widths(dpi);
}

ColumnWidthsAt96 ServiceTable::column_widths_at_96(UINT dpi) const {
    ColumnWidthsAt96 widths{};
    for (std::size_t index = 0; index < widths.size(); ++index)
        widths[index] = to_96_dpi(ListView_GetColumnWidth(list_, static_cast<int>(index)), dpi);
    return widths;
}

void ServiceTable::use_added_column_widths_at_96(const AddedColumnWidthsAt96& widths, UINT dpi) {
    std::copy(widths.begin(), widths.end(),
              wanted_widths_at_96_.begin() + static_cast<std::ptrdiff_t>(REMEMBERED_COLUMN_COUNT));
    set_column_widths(dpi);
}

AddedColumnWidthsAt96 ServiceTable::added_column_widths_at_96(UINT dpi) const {
    AddedColumnWidthsAt96 widths{};
    for (std::size_t index = 0; index < widths.size(); ++index) {
        const std::size_t column = REMEMBERED_COLUMN_COUNT + index;
        const int shown_width = shown(static_cast<ServiceColumn>(column))
                                    ? ListView_GetColumnWidth(list_, static_cast<int>(column))
                                    : 0;
        widths[index] =
            shown_width > 0 ? to_96_dpi(shown_width, dpi) : wanted_widths_at_96_[column];
    }
    return widths;
}

void ServiceTable::show_added_columns(const AddedColumns& columns, UINT dpi) {
    // An added column keeps the width it was given while it was shown.
    for (std::size_t index = REMEMBERED_COLUMN_COUNT; index < SERVICE_COLUMN_COUNT; ++index)
        if (shown(static_cast<ServiceColumn>(index)))
            if (const int width = ListView_GetColumnWidth(list_, static_cast<int>(index));
                width > 0)
                wanted_widths_at_96_[index] = to_96_dpi(width, dpi);
    added_ = columns;
    set_column_widths(dpi);
    stretch_last_column(dpi);
}

void ServiceTable::stretch_last_column(UINT dpi) {
    const int last = column_index(ServiceColumn::image);
    if (added_.any())
        return; // the added columns stand after it: it keeps the width set or dragged
    RECT client{};
    GetClientRect(list_, &client);
    int others = 0;
    for (int index = 0; index < static_cast<int>(SERVICE_COLUMN_COUNT); ++index)
        if (index != last)
            others += ListView_GetColumnWidth(list_, index);
    // Status took its width from ImagePath's: the five fit where the four did.
    int least = COLUMN_WIDTHS_AT_96[static_cast<std::size_t>(last)] -
                COLUMN_WIDTHS_AT_96[static_cast<std::size_t>(column_index(ServiceColumn::status))];
    int width = std::max<int>(scale_for_dpi(least, dpi), client.right - others);
    if (ListView_GetColumnWidth(list_, last) != width)
        ListView_SetColumnWidth(list_, last, width);
}

// A heading that already shows the text is left alone: each change redraws it.
void ServiceTable::set_heading_text(ServiceColumn column, const std::wstring& text) {
    std::wstring& shown = heading_texts_[static_cast<std::size_t>(column_index(column))];
    if (shown == text)
        return;
    shown = text;
    LVCOLUMNW heading{};
    heading.mask = LVCF_TEXT;
    heading.pszText = const_cast<wchar_t*>(text.c_str());
    ListView_SetColumn(list_, column_index(column), &heading);
}

void ServiceTable::set_item_state(int item, UINT state, UINT mask) {
    LVITEMW change{};
    change.stateMask = mask;
    change.state = state;
    SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(&change));
}

void ServiceTable::replace_rows(std::vector<RowCells> cells,
                                std::vector<std::wstring> descriptions) {
    const auto quiet = suppress_selection_events();
    marked_ids_.clear();
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    if (ListView_GetSelectedCount(list_) > 0)
        set_item_state(-1, 0, LVIS_SELECTED);
    if (std::optional<std::size_t> focused = focused_position())
        set_item_state(static_cast<int>(*focused), 0, LVIS_FOCUSED);
    rows_.clear();
    rows_.reserve(cells.size());
    for (std::size_t index = 0; index < cells.size(); ++index)
        rows_.push_back(TableRow{next_row_id_++, std::move(cells[index]),
                                 index < descriptions.size() ? std::move(descriptions[index])
                                                             : std::wstring()});
    ListView_SetItemCountEx(list_, static_cast<int>(rows_.size()), 0);
    ListView_SetSelectionMark(list_, -1);
    if (!rows_.empty())
        ListView_EnsureVisible(list_, 0, FALSE);
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
}

// Each row's state asked once: LVM_GETNEXTITEM may walk from the start of
// the list on each call, which made thousands of selected rows cost seconds.
std::vector<std::size_t> ServiceTable::selected_positions() const {
    std::vector<std::size_t> positions;
    const std::size_t count = selected_count();
    if (count == 0)
        return positions;
    positions.reserve(count);
    for (std::size_t row = 0; row < rows_.size() && positions.size() < count; ++row)
        if (ListView_GetItemState(list_, static_cast<int>(row), LVIS_SELECTED) & LVIS_SELECTED)
            positions.push_back(row);
    return positions;
}

std::size_t ServiceTable::selected_count() const {
    return static_cast<std::size_t>(ListView_GetSelectedCount(list_));
}

std::optional<std::size_t> ServiceTable::topmost_selected() const {
    int item = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
    if (item < 0 || static_cast<std::size_t>(item) >= rows_.size())
        return std::nullopt;
    return static_cast<std::size_t>(item);
}

std::optional<std::size_t> ServiceTable::focused_position() const {
    int item = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
    if (item < 0 || static_cast<std::size_t>(item) >= rows_.size())
        return std::nullopt;
    return static_cast<std::size_t>(item);
}

void ServiceTable::reorder(const std::vector<std::size_t>& order) {
    // Asking a list of thousands of rows for its selection is not free: ask
    // only when something is selected.
    std::unordered_set<std::uint64_t> selected_ids;
    bool any_selected = ListView_GetSelectedCount(list_) > 0;
    if (any_selected)
        for (std::size_t position : selected_positions())
            selected_ids.insert(rows_[position].id);
    std::optional<std::size_t> focused = focused_position();
    std::optional<std::uint64_t> focused_id;
    if (focused)
        focused_id = rows_[*focused].id;

    std::vector<TableRow> reordered;
    reordered.reserve(order.size());
    for (std::size_t position : order)
        reordered.push_back(std::move(rows_[position]));
    rows_ = std::move(reordered);

    if (any_selected || focused)
        restore_selection(selected_ids, focused, focused_id);
    InvalidateRect(list_, nullptr, TRUE);
}

// Moves the selection marks from the rows' old positions to their new ones.
void ServiceTable::restore_selection(const std::unordered_set<std::uint64_t>& selected_ids,
                                     std::optional<std::size_t> old_focus,
                                     std::optional<std::uint64_t> focused_id) {
    const auto quiet = suppress_selection_events();
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    if (!selected_ids.empty())
        set_item_state(-1, 0, LVIS_SELECTED);
    if (old_focus)
        set_item_state(static_cast<int>(*old_focus), 0, LVIS_FOCUSED);
    for (std::size_t position = 0; position < rows_.size(); ++position) {
        UINT state = 0;
        if (selected_ids.count(rows_[position].id))
            state |= LVIS_SELECTED;
        if (focused_id && *focused_id == rows_[position].id) {
            state |= LVIS_FOCUSED;
            // Shift+click extends from the focused row, wherever it went.
            ListView_SetSelectionMark(list_, static_cast<int>(position));
        }
        if (state)
            set_item_state(static_cast<int>(position), state, state);
    }
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
}

bool ServiceTable::set_cell(std::size_t row, ServiceColumn column, std::wstring text, bool redraw) {
    std::wstring& cell = rows_.at(row).cells[static_cast<std::size_t>(column_index(column))];
    if (cell == text)
        return false; // unchanged: no redraw, no flicker
    cell = std::move(text);
    if (redraw)
        ListView_RedrawItems(list_, static_cast<int>(row), static_cast<int>(row));
    return true;
}

void ServiceTable::redraw_rows() {
    InvalidateRect(list_, nullptr, FALSE);
}

void ServiceTable::set_description(std::size_t row, std::wstring text) {
    rows_.at(row).description = std::move(text);
}

void ServiceTable::mark_row(std::size_t row, bool redraw) {
    if (marked_ids_.insert(rows_.at(row).id).second && redraw)
        ListView_RedrawItems(list_, static_cast<int>(row), static_cast<int>(row));
}

void ServiceTable::clear_marks() {
    if (marked_ids_.empty())
        return;
    marked_ids_.clear();
    InvalidateRect(list_, nullptr, FALSE);
}

namespace {

struct MarkColours {
    COLORREF text;
    COLORREF background;
};

BYTE blend(BYTE from, BYTE to, int percent) {
    return static_cast<BYTE>(from + (to - from) * percent / 100);
}

// A quarter of the way from the window's colour to the selection's: seen at
// once, never taken for the selection. High contrast keeps its own pair.
MarkColours mark_colours() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
        (contrast.dwFlags & HCF_HIGHCONTRASTON))
        return {GetSysColor(COLOR_INFOTEXT), GetSysColor(COLOR_INFOBK)};
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    constexpr int PERCENT = 25;
    return {GetSysColor(COLOR_WINDOWTEXT),
            RGB(blend(GetRValue(window), GetRValue(highlight), PERCENT),
                blend(GetGValue(window), GetGValue(highlight), PERCENT),
                blend(GetBValue(window), GetBValue(highlight), PERCENT))};
}

} // namespace

LRESULT ServiceTable::custom_draw(NMLVCUSTOMDRAW& draw) const {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return marked_ids_.empty() ? CDRF_DODEFAULT : CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
        const std::size_t row = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
        if (row < rows_.size() && marked_ids_.contains(rows_[row].id)) {
            const MarkColours colours = mark_colours();
            draw.clrText = colours.text;
            draw.clrTextBk = colours.background;
            return CDRF_NEWFONT;
        }
        return CDRF_DODEFAULT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

void ServiceTable::select_all() {
    if (!rows_.empty())
        set_item_state(-1, LVIS_SELECTED, LVIS_SELECTED);
}

std::optional<std::pair<std::size_t, ServiceColumn>>
ServiceTable::cell_at(POINT client_point) const {
    LVHITTESTINFO hit{};
    hit.pt = client_point;
    if (ListView_SubItemHitTest(list_, &hit) < 0 || hit.iItem < 0 ||
        static_cast<std::size_t>(hit.iItem) >= rows_.size() || hit.iSubItem < 0 ||
        static_cast<std::size_t>(hit.iSubItem) >= SERVICE_COLUMN_COUNT)
        return std::nullopt;
    return std::pair{static_cast<std::size_t>(hit.iItem), static_cast<ServiceColumn>(hit.iSubItem)};
}

bool ServiceTable::cell_is_cut_off(std::size_t row, ServiceColumn column) const {
    const std::wstring& text = rows_.at(row).cells[static_cast<std::size_t>(column_index(column))];
    if (text.empty())
        return false;
    // The list view leaves a margin of about two average characters around the text.
    int needed =
        ListView_GetStringWidth(list_, text.c_str()) + 2 * scale_for_dpi(6, window_dpi(list_));
    return needed > ListView_GetColumnWidth(list_, column_index(column));
}

void ServiceTable::select_rows(const std::vector<std::size_t>& positions) {
    const auto quiet = suppress_selection_events();
    for (std::size_t position : positions)
        if (position < rows_.size())
            set_item_state(static_cast<int>(position), LVIS_SELECTED, LVIS_SELECTED);
    if (!positions.empty() && positions.front() < rows_.size()) {
        set_item_state(static_cast<int>(positions.front()), LVIS_FOCUSED, LVIS_FOCUSED);
        ListView_SetSelectionMark(list_, static_cast<int>(positions.front()));
    }
}

int ServiceTable::find_row(const NMLVFINDITEMW& find) const {
    const LVFINDINFOW& wanted = find.lvfi;
    if (!(wanted.flags & (LVFI_STRING | LVFI_PARTIAL)) || !wanted.psz || rows_.empty())
        return -1;
    std::wstring_view text = wanted.psz;
    bool partial = (wanted.flags & LVFI_PARTIAL) != 0;
    // Typed letters against the start of a shown key name, as a list view's
    // own type-ahead matches them: a search aid, not a look-up of a name.
    auto matches = [&](const std::wstring& key) {
        if (partial && key.size() < text.size())
            return false;
        std::wstring_view compared = partial ? std::wstring_view(key).substr(0, text.size()) : key;
        return CompareStringOrdinal(compared.data(), static_cast<int>(compared.size()), text.data(),
                                    static_cast<int>(text.size()), TRUE) == CSTR_EQUAL;
    };
    std::size_t count = rows_.size();
    std::size_t start = find.iStart >= 0 ? static_cast<std::size_t>(find.iStart) % count : 0;
    std::size_t steps = (wanted.flags & LVFI_WRAP) ? count : count - start;
    for (std::size_t step = 0; step < steps; ++step) {
        std::size_t position = (start + step) % count;
        if (matches(rows_[position].cells[0]))
            return static_cast<int>(position);
    }
    return -1;
}

void ServiceTable::set_empty_text(std::wstring text) {
    if (text == empty_text_)
        return;
    empty_text_ = std::move(text);
    InvalidateRect(list_, nullptr, TRUE);
}

bool ServiceTable::fill_empty_markup(NMLVEMPTYMARKUP& markup) {
    markup_asked_ = true; // this list view shows the text itself from now on
    if (empty_text_.empty())
        return false;
    markup.dwFlags = EMF_CENTERED;
    lstrcpynW(markup.szMarkup, empty_text_.c_str(), L_MAX_URL_LENGTH);
    return true;
}

// A list view that has never asked for the empty markup (older common
// controls, Wine) gets the same text drawn after its own painting.
LRESULT CALLBACK ServiceTable::list_procedure(HWND list, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
    auto* self = reinterpret_cast<ServiceTable*>(GetWindowLongPtrW(list, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(list, message, wparam, lparam);
    const WNDPROC own = self->list_procedure_;
    switch (message) {
    case WM_PAINT: {
        LRESULT result = CallWindowProcW(own, list, message, wparam, lparam);
        self->draw_empty_text_unless_asked(list);
        return result;
    }
    case WM_SETFOCUS: {
        // Tabbing in with nothing focused would show no focus rectangle at all:
        // focus the first row, without selecting it.
        LRESULT result = CallWindowProcW(own, list, message, wparam, lparam);
        self->focus_first_row_unless_one_is();
        return result;
    }
    case WM_NCDESTROY:
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        SetWindowLongPtrW(list, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return CallWindowProcW(own, list, message, wparam, lparam);
}

void ServiceTable::focus_first_row_unless_one_is() {
    if (rows_.empty() || focused_position())
        return;
    const auto quiet = suppress_selection_events();
    set_item_state(0, LVIS_FOCUSED, LVIS_FOCUSED);
}

void ServiceTable::draw_empty_text_unless_asked(HWND list) {
    if (markup_asked_ || empty_text_.empty() || !rows_.empty())
        return;
    RECT area{};
    GetClientRect(list, &area);
    RECT header{};
    if (HWND heading = ListView_GetHeader(list); heading && GetWindowRect(heading, &header))
        area.top += header.bottom - header.top;
    area.top += scale_for_dpi(8, window_dpi(list));
    const unique_window_dc dc = window_dc(list, control_font(list));
    SetBkMode(dc.get().dc, TRANSPARENT);
    SetTextColor(dc.get().dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc.get().dc, empty_text_.c_str(), static_cast<int>(empty_text_.size()), &area,
              DT_CENTER | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
}

void ServiceTable::fill_display_info(NMLVDISPINFOW& info) const {
    LVITEMW& item = info.item;
    if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0)
        return;
    item.pszText[0] = L'\0';
    if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= rows_.size() ||
        item.iSubItem < 0 || static_cast<std::size_t>(item.iSubItem) >= SERVICE_COLUMN_COUNT)
        return;
    const std::wstring& text =
        rows_[static_cast<std::size_t>(item.iItem)].cells[static_cast<std::size_t>(item.iSubItem)];
    lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
}
