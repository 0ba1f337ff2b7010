// Handles the hover tip over the service table's cells: the tool window, the
// cell under the mouse, and the text the tip asks for.
#pragma once

#include "core/sort_keys.h"
#include "window/service_table.h"

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class RowTip {
  public:
    // The tip of `table`, owned by `window`; without it the table works as well.
    void create(HWND window, HINSTANCE instance, const ServiceTable& table, UINT dpi);
    bool is(HWND handle) const noexcept { return handle_ && handle == handle_; }
    void set_dpi(UINT dpi) const;
    // Follows the mouse over the table: a new cell gets its own tip. Every
    // mouse message the tip takes is relayed to it, after the cell is known.
    void track(const MSG& message, const ServiceTable& table);
    // The tip's notifications: text_of(row, column) is the text of a cell.
    LRESULT answer(const NMHDR& header, LPARAM lparam,
                   const std::function<std::wstring(std::size_t, ServiceColumn)>& text_of);

  private:
    HWND handle_ = nullptr; // a child of the window: destroyed with it
    std::optional<std::pair<std::size_t, ServiceColumn>> cell_;
    std::wstring text_; // the tip reads it after the notification returns
};
