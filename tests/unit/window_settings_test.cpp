#include "core/window_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

StoredValue dword(std::uint32_t number) {
    return StoredValue{stored_type::dword,
                       {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                        static_cast<std::uint8_t>(number >> 16),
                        static_cast<std::uint8_t>(number >> 24)}};
}

StoredValue negative(int number) {
    return dword(static_cast<std::uint32_t>(number));
}

StoredValue widths(std::vector<std::uint32_t> columns) {
    StoredValue value{stored_type::binary, {}};
    for (std::uint32_t width : columns) {
        const StoredValue one = dword(width);
        value.bytes.insert(value.bytes.end(), one.bytes.begin(), one.bytes.end());
    }
    return value;
}

StoredValue text(const std::wstring&) {
    return StoredValue{stored_type::sz, {'8', 0, '0', 0, '0', 0, 0, 0}};
}

// A key as the window writes it: at (-1200, 40), 1000 x 700, sorted by
// Current Start descending, Windows' names shown.
StoredWindowSettings good() {
    StoredWindowSettings stored;
    stored.left = negative(-1200);
    stored.top = dword(40);
    stored.width = dword(1000);
    stored.height = dword(700);
    stored.column_widths = widths({150, 230, 180, 380, 100});
    stored.sort_column = dword(2);
    stored.sort_descending = dword(1);
    stored.windows_names = dword(1);
    stored.added_columns = dword(0b1001); // Description and Startup Type
    stored.added_column_widths = widths({310, 160, 140, 190, 170, 80});
    return stored;
}

const WindowSettings GOOD{ScreenPoint{-1200, 40},
                          SizeAt96{1000, 700},
                          ColumnWidthsAt96{150, 230, 180, 380, 100},
                          RememberedSort{ServiceColumn::start, true},
                          true,
                          0b1001u,
                          AddedColumnWidthsAt96{310, 160, 140, 190, 170, 80}};

TEST(WindowSettings, TakesWhatTheWindowWrote) {
    EXPECT_EQ(decide_window_settings(good()), GOOD);
    EXPECT_EQ(decide_window_settings(stored_form(GOOD)), GOOD);
}

TEST(WindowSettings, NothingStoredIsNothingRemembered) {
    EXPECT_EQ(decide_window_settings(StoredWindowSettings{}), WindowSettings{});
}

// Each damaged value costs only its own part: the rest of the key still counts.
TEST(WindowSettings, IgnoresEachDamagedValueOnItsOwn) {
    struct Case {
        const char* what;
        void (*damage)(StoredWindowSettings&);
        void (*expected)(WindowSettings&);
    };
    const Case cases[] = {
        {"left as text", [](StoredWindowSettings& s) { s.left = text(L"800"); },
         [](WindowSettings& w) { w.position.reset(); }},
        {"top missing", [](StoredWindowSettings& s) { s.top.reset(); },
         [](WindowSettings& w) { w.position.reset(); }},
        {"left of three bytes",
         [](StoredWindowSettings& s) {
             s.left = StoredValue{stored_type::dword, {1, 2, 3}};
         },
         [](WindowSettings& w) { w.position.reset(); }},
        {"top as a QWORD",
         [](StoredWindowSettings& s) {
             s.top = StoredValue{stored_type::qword, {40, 0, 0, 0, 0, 0, 0, 0}};
         },
         [](WindowSettings& w) { w.position.reset(); }},
        {"left absurdly far", [](StoredWindowSettings& s) { s.left = dword(0x7fffffff); },
         [](WindowSettings& w) { w.position.reset(); }},
        {"width negative", [](StoredWindowSettings& s) { s.width = negative(-1000); },
         [](WindowSettings& w) { w.size.reset(); }},
        {"width absurd", [](StoredWindowSettings& s) { s.width = dword(5000000); },
         [](WindowSettings& w) { w.size.reset(); }},
        {"height too small to hold anything", [](StoredWindowSettings& s) { s.height = dword(3); },
         [](WindowSettings& w) { w.size.reset(); }},
        {"height as binary",
         [](StoredWindowSettings& s) {
             s.height = StoredValue{stored_type::binary, {0xbc, 2, 0, 0}};
         },
         [](WindowSettings& w) { w.size.reset(); }},
        {"four column widths",
         [](StoredWindowSettings& s) {
             s.column_widths = widths({1, 2, 3, 4});
         },
         [](WindowSettings& w) { w.column_widths.reset(); }},
        {"six column widths",
         [](StoredWindowSettings& s) {
             s.column_widths = widths({100, 100, 100, 100, 100, 100});
         },
         [](WindowSettings& w) { w.column_widths.reset(); }},
        {"a column of zero width",
         [](StoredWindowSettings& s) {
             s.column_widths = widths({150, 0, 180, 380, 100});
         },
         [](WindowSettings& w) { w.column_widths.reset(); }},
        {"a negative column",
         [](StoredWindowSettings& s) {
             s.column_widths = widths({150, 230, 0xffffff00, 380, 100});
         },
         [](WindowSettings& w) { w.column_widths.reset(); }},
        {"column widths as a DWORD", [](StoredWindowSettings& s) { s.column_widths = dword(150); },
         [](WindowSettings& w) { w.column_widths.reset(); }},
        {"a sort column that does not exist",
         [](StoredWindowSettings& s) { s.sort_column = dword(11); },
         [](WindowSettings& w) { w.sort.reset(); }},
        {"a sort by Description, the first added column",
         [](StoredWindowSettings& s) { s.sort_column = dword(5); },
         [](WindowSettings& w) { w.sort->column = ServiceColumn::description; }},
        {"a sort by Process ID, the last added column",
         [](StoredWindowSettings& s) { s.sort_column = dword(10); },
         [](WindowSettings& w) { w.sort->column = ServiceColumn::process_id; }},
        {"the added columns' widths of the four added before",
         [](StoredWindowSettings& s) {
             s.added_column_widths = widths({310, 160, 140, 190});
         },
         [](WindowSettings& w) { w.added_column_widths.reset(); }},
        {"an added column of zero width",
         [](StoredWindowSettings& s) {
             s.added_column_widths = widths({310, 160, 0, 190, 170, 80});
         },
         [](WindowSettings& w) { w.added_column_widths.reset(); }},
        {"added widths as a DWORD",
         [](StoredWindowSettings& s) { s.added_column_widths = dword(150); },
         [](WindowSettings& w) { w.added_column_widths.reset(); }},
        {"a sort column of -1", [](StoredWindowSettings& s) { s.sort_column = negative(-1); },
         [](WindowSettings& w) { w.sort.reset(); }},
        {"a sort column as text", [](StoredWindowSettings& s) { s.sort_column = text(L"2"); },
         [](WindowSettings& w) { w.sort.reset(); }},
        {"added columns as text", [](StoredWindowSettings& s) { s.added_columns = text(L"9"); },
         [](WindowSettings& w) { w.added_columns.reset(); }},
        {"added columns as a QWORD",
         [](StoredWindowSettings& s) {
             s.added_columns = StoredValue{stored_type::qword, {9, 0, 0, 0, 0, 0, 0, 0}};
         },
         [](WindowSettings& w) { w.added_columns.reset(); }},
        {"a damaged direction reads as ascending",
         [](StoredWindowSettings& s) { s.sort_descending = dword(7); },
         [](WindowSettings& w) { w.sort->descending = false; }},
        {"Windows' names as 7 leave the stored texts",
         [](StoredWindowSettings& s) { s.windows_names = dword(7); },
         [](WindowSettings& w) { w.windows_names = false; }},
        {"Windows' names as text", [](StoredWindowSettings& s) { s.windows_names = text(L"1"); },
         [](WindowSettings& w) { w.windows_names = false; }},
        {"Windows' names missing", [](StoredWindowSettings& s) { s.windows_names.reset(); },
         [](WindowSettings& w) { w.windows_names = false; }},
    };
    for (const Case& c : cases) {
        StoredWindowSettings stored = good();
        c.damage(stored);
        WindowSettings expected = GOOD;
        c.expected(expected);
        EXPECT_EQ(decide_window_settings(stored), expected) << c.what;
    }
}

TEST(WindowSettings, TakesTheEdgesOfEachRange) {
    StoredWindowSettings stored = good();
    stored.left = negative(-FARTHEST_REMEMBERED_POSITION);
    stored.width = dword(SMALLEST_REMEMBERED_WINDOW);
    stored.height = dword(LARGEST_REMEMBERED_WINDOW);
    stored.column_widths =
        widths({SMALLEST_REMEMBERED_COLUMN, LARGEST_REMEMBERED_COLUMN, 100, 100, 100});
    stored.sort_column = dword(4);
    stored.sort_descending.reset();
    const WindowSettings settings = decide_window_settings(stored);
    EXPECT_EQ(settings.position, (ScreenPoint{-FARTHEST_REMEMBERED_POSITION, 40}));
    EXPECT_EQ(settings.size, (SizeAt96{SMALLEST_REMEMBERED_WINDOW, LARGEST_REMEMBERED_WINDOW}));
    ASSERT_TRUE(settings.column_widths);
    EXPECT_EQ((*settings.column_widths)[1], LARGEST_REMEMBERED_COLUMN);
    EXPECT_EQ(settings.sort, (RememberedSort{ServiceColumn::status, false}));
}

TEST(WindowSettings, SizesTurnBetweenDpisWithoutDrift) {
    struct Case {
        int pixels;
        unsigned dpi;
        int at_96;
    };
    const Case cases[] = {
        {1000, 96, 1000}, {1500, 144, 1000}, {2000, 192, 1000}, {1250, 120, 1000},
        {151, 144, 101},  {-300, 144, -200}, {0, 192, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_96_dpi(c.pixels, c.dpi), c.at_96) << c.pixels << " at " << c.dpi;
        EXPECT_NEAR(from_96_dpi(c.at_96, c.dpi), c.pixels, 1) << c.at_96 << " to " << c.dpi;
    }
}

} // namespace
