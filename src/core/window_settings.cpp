#include "core/window_settings.h"

#include <cstdint>

namespace {

std::optional<std::uint32_t> dword_of(const std::optional<StoredValue>& value) {
    if (!value || value->type != stored_type::dword || value->bytes.size() != 4)
        return std::nullopt;
    const auto& b = value->bytes;
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// A DWORD read as the signed 32-bit number the window wrote.
std::optional<int> signed_of(const std::optional<StoredValue>& value) {
    const std::optional<std::uint32_t> bits = dword_of(value);
    if (!bits)
        return std::nullopt;
    return static_cast<std::int32_t>(*bits);
}

std::optional<int> in_range(std::optional<int> number, int lowest, int highest) {
    if (!number || *number < lowest || *number > highest)
        return std::nullopt;
    return number;
}

std::optional<ScreenPoint> decide_position(const StoredWindowSettings& stored) {
    const auto x = in_range(signed_of(stored.left), -FARTHEST_REMEMBERED_POSITION,
                            FARTHEST_REMEMBERED_POSITION);
    const auto y = in_range(signed_of(stored.top), -FARTHEST_REMEMBERED_POSITION,
                            FARTHEST_REMEMBERED_POSITION);
    if (!x || !y)
        return std::nullopt;
    return ScreenPoint{*x, *y};
}

std::optional<SizeAt96> decide_size(const StoredWindowSettings& stored) {
    const auto width =
        in_range(signed_of(stored.width), SMALLEST_REMEMBERED_WINDOW, LARGEST_REMEMBERED_WINDOW);
    const auto height =
        in_range(signed_of(stored.height), SMALLEST_REMEMBERED_WINDOW, LARGEST_REMEMBERED_WINDOW);
    if (!width || !height)
        return std::nullopt;
    return SizeAt96{*width, *height};
}

// One little-endian 32-bit width per column, every one in range, or nothing.
template <std::size_t Count>
std::optional<std::array<int, Count>> decide_widths(const std::optional<StoredValue>& value) {
    if (!value || value->type != stored_type::binary || value->bytes.size() != Count * 4)
        return std::nullopt;
    std::array<int, Count> widths{};
    for (std::size_t column = 0; column < Count; ++column) {
        StoredValue one{stored_type::dword,
                        {value->bytes.begin() + static_cast<std::ptrdiff_t>(column * 4),
                         value->bytes.begin() + static_cast<std::ptrdiff_t>(column * 4 + 4)}};
        const auto width =
            in_range(signed_of(one), SMALLEST_REMEMBERED_COLUMN, LARGEST_REMEMBERED_COLUMN);
        if (!width)
            return std::nullopt;
        widths[column] = *width;
    }
    return widths;
}

template <std::size_t Count> StoredValue widths_value(const std::array<int, Count>& widths) {
    StoredValue stored{stored_type::binary, {}};
    for (int width : widths) {
        const StoredValue one = dword_value(static_cast<std::uint32_t>(width));
        stored.bytes.insert(stored.bytes.end(), one.bytes.begin(), one.bytes.end());
    }
    return stored;
}

std::optional<RememberedSort> decide_sort(const StoredWindowSettings& stored) {
    const std::optional<std::uint32_t> column = dword_of(stored.sort_column);
    if (!column || *column >= REMEMBERED_COLUMN_COUNT + ADDED_REMEMBERED_COLUMN_COUNT)
        return std::nullopt;
    // The direction alone is worth nothing; a damaged one reads as ascending.
    const std::optional<std::uint32_t> descending = dword_of(stored.sort_descending);
    return RememberedSort{static_cast<ServiceColumn>(*column), descending == 1u};
}

} // namespace

WindowSettings decide_window_settings(const StoredWindowSettings& stored) {
    WindowSettings settings;
    settings.position = decide_position(stored);
    settings.size = decide_size(stored);
    settings.column_widths = decide_widths<REMEMBERED_COLUMN_COUNT>(stored.column_widths);
    settings.added_column_widths =
        decide_widths<ADDED_REMEMBERED_COLUMN_COUNT>(stored.added_column_widths);
    settings.sort = decide_sort(stored);
    // Anything but a DWORD 1 leaves the default: the texts as stored.
    settings.windows_names = dword_of(stored.windows_names) == 1u;
    settings.added_columns = dword_of(stored.added_columns);
    return settings;
}

StoredWindowSettings stored_form(const WindowSettings& settings) {
    StoredWindowSettings stored;
    if (settings.position) {
        stored.left = dword_value(static_cast<std::uint32_t>(settings.position->x));
        stored.top = dword_value(static_cast<std::uint32_t>(settings.position->y));
    }
    if (settings.size) {
        stored.width = dword_value(static_cast<std::uint32_t>(settings.size->width));
        stored.height = dword_value(static_cast<std::uint32_t>(settings.size->height));
    }
    if (settings.column_widths)
        stored.column_widths = widths_value(*settings.column_widths);
    if (settings.added_column_widths)
        stored.added_column_widths = widths_value(*settings.added_column_widths);
    if (settings.sort) {
        stored.sort_column = dword_value(static_cast<std::uint32_t>(settings.sort->column));
        stored.sort_descending = dword_value(settings.sort->descending ? 1u : 0u);
    }
    if (settings.windows_names)
        stored.windows_names = dword_value(1u);
    if (settings.added_columns)
        stored.added_columns = dword_value(*settings.added_columns);
    return stored;
}

int to_96_dpi(int pixels, unsigned dpi) {
    if (dpi == 0)
        return pixels;
    const long long scaled = static_cast<long long>(pixels) * 96;
    const long long half = dpi / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / dpi : (scaled - half) / dpi);
}

int from_96_dpi(int pixels_at_96, unsigned dpi) {
    const long long scaled = static_cast<long long>(pixels_at_96) * dpi;
    return static_cast<int>(scaled >= 0 ? (scaled + 48) / 96 : (scaled - 48) / 96);
}
