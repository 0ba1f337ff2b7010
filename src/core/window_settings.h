// What the window remembers between runs (its size, place, column widths and
// sort) and how the values read back are judged: each on its own, so that one
// damaged or foreign value costs only itself.
//
// Sizes are kept at 96 DPI, the form the window's layout scales from, so a
// window closed at 200 % opens with the same room for its text at 100 % or
// 150 %. The position is kept in pixels of the virtual screen, where
// monitors are placed whatever their scale; the window checks that it still
// lands on a monitor before using it.
#pragma once

#include "core/sort_keys.h"
#include "registry_data/value_target.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

inline constexpr std::size_t REMEMBERED_COLUMN_COUNT = 5;
// The columns View > Columns adds (Description to Process ID), after the five.
inline constexpr std::size_t ADDED_REMEMBERED_COLUMN_COUNT = 6;

namespace window_setting_name {
inline constexpr std::wstring_view left = L"WindowLeft";
inline constexpr std::wstring_view top = L"WindowTop";
inline constexpr std::wstring_view width = L"WindowWidth";   // at 96 DPI
inline constexpr std::wstring_view height = L"WindowHeight"; // at 96 DPI
// REG_BINARY: one little-endian 32-bit width at 96 DPI per column, in column order.
inline constexpr std::wstring_view column_widths = L"ColumnWidths";
// 0 (Registry Key) to 4 (Status), then the added columns: 5 (Description) to 10 (Process ID).
inline constexpr std::wstring_view sort_column = L"SortColumn";
inline constexpr std::wstring_view sort_descending = L"SortDescending"; // 0 or 1
// 1: the table shows Windows' names (View > Windows' names); missing: the stored texts.
inline constexpr std::wstring_view windows_names = L"WindowsNames";
// The columns View > Columns added: one bit each, in their order (Description 1).
inline constexpr std::wstring_view added_columns = L"AddedColumns";
// REG_BINARY: the added columns' widths as ColumnWidths holds the five's, in
// their order, whether shown or not (a column shown again gets its width back).
inline constexpr std::wstring_view added_column_widths = L"AddedColumnWidths";
} // namespace window_setting_name

// Sizes that are believed; anything outside is damage, not a wish.
inline constexpr int SMALLEST_REMEMBERED_WINDOW = 200;
inline constexpr int LARGEST_REMEMBERED_WINDOW = 16000;
inline constexpr int SMALLEST_REMEMBERED_COLUMN = 10;
inline constexpr int LARGEST_REMEMBERED_COLUMN = 4000;
// Farther from the origin than any arrangement of monitors reaches.
inline constexpr int FARTHEST_REMEMBERED_POSITION = 100000;

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

struct SizeAt96 {
    int width = 0;
    int height = 0;
    bool operator==(const SizeAt96&) const = default;
};

using ColumnWidthsAt96 = std::array<int, REMEMBERED_COLUMN_COUNT>;
using AddedColumnWidthsAt96 = std::array<int, ADDED_REMEMBERED_COLUMN_COUNT>;

struct RememberedSort {
    ServiceColumn column = ServiceColumn::key;
    bool descending = false;
    bool operator==(const RememberedSort&) const = default;
};

// What the window remembers; nothing in a part: use the window's default.
struct WindowSettings {
    std::optional<ScreenPoint> position;
    std::optional<SizeAt96> size;
    std::optional<ColumnWidthsAt96> column_widths;
    std::optional<RememberedSort> sort;
    bool windows_names = false;                 // off unless chosen
    std::optional<std::uint32_t> added_columns; // AddedColumns' bits
    std::optional<AddedColumnWidthsAt96> added_column_widths;
    bool operator==(const WindowSettings&) const = default;
};

// The values as read from the settings key, by name; missing ones are absent.
struct StoredWindowSettings {
    std::optional<StoredValue> left, top, width, height, column_widths, sort_column,
        sort_descending, windows_names, added_columns, added_column_widths;
};

// Judges every value read back; a value of the wrong type or size, or out of
// its range, is left out.
WindowSettings decide_window_settings(const StoredWindowSettings& stored);

// The values to write for these settings; a part that is absent is written
// as nothing (its value is removed).
StoredWindowSettings stored_form(const WindowSettings& settings);

// Pixels at a DPI to pixels at 96 and back, rounded to the nearest.
int to_96_dpi(int pixels, unsigned dpi);
int from_96_dpi(int pixels_at_96, unsigned dpi);
