// The status bar at the window's foot: how many services the table lists, how
// many are selected, and whether the program runs as administrator.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

class StatusBar {
  public:
    StatusBar() = default;
    StatusBar(const StatusBar&) = delete;
    StatusBar& operator=(const StatusBar&) = delete;

    // Creates the bar as a child of parent; throws SystemError.
    void create(HWND parent, int control_id, HINSTANCE instance);
    HWND handle() const noexcept { return bar_; }
    // Its height for the present font, and its place along the client's foot.
    int height() const;
    void place(int client_width, int client_height, UINT dpi);
    // found: how many the search found while a filter lists only some of
    // them ("3 of 25 services listed"); nothing: all found are listed.
    void show_counts(std::size_t listed, std::size_t selected,
                     std::optional<std::size_t> found = std::nullopt);
    // On another computer: the rights there, by its name.
    void show_rights(bool administrator, const std::optional<std::wstring>& computer = {});
    // A part's text, as shown.
    std::wstring part_text(int part) const;

  private:
    void set_part(int part, const std::wstring& text);
    HWND bar_ = nullptr;
};
