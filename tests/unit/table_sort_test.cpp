// The table's sort without a window: what clicks and menu choices make of
// the sort, and the order it gives.
#include "core/table_sort.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Column = ServiceColumn;

struct SortCase {
    const char* name;
    std::function<void(TableSort&)> actions;
    std::optional<Column> column;
    bool descending;
};

TEST(TableSort, ClicksChoicesAndReversal) {
    const SortCase cases[] = {
        {"nothing yet", [](TableSort&) {}, std::nullopt, false},
        {"one click", [](TableSort& s) { s.click(Column::display); }, Column::display, false},
        {"same heading twice",
         [](TableSort& s) {
             s.click(Column::start);
             s.click(Column::start);
         },
         Column::start, true},
        {"three clicks",
         [](TableSort& s) {
             for (int i = 0; i < 3; ++i)
                 s.click(Column::start);
         },
         Column::start, false},
        {"another heading starts ascending",
         [](TableSort& s) {
             s.click(Column::start);
             s.click(Column::start);
             s.click(Column::key);
         },
         Column::key, false},
        {"menu keeps the direction of the same column",
         [](TableSort& s) {
             s.click(Column::image);
             s.click(Column::image);
             s.choose(Column::image);
         },
         Column::image, true},
        {"menu on another column ascends",
         [](TableSort& s) {
             s.click(Column::image);
             s.click(Column::image);
             s.choose(Column::status);
         },
         Column::status, false},
        {"reverse without a column does nothing", [](TableSort& s) { EXPECT_FALSE(s.reverse()); },
         std::nullopt, false},
        {"reverse turns round",
         [](TableSort& s) {
             s.choose(Column::key);
             EXPECT_TRUE(s.reverse());
         },
         Column::key, true},
    };
    for (const SortCase& one : cases) {
        TableSort sort;
        one.actions(sort);
        EXPECT_EQ(sort.column(), one.column) << one.name;
        EXPECT_EQ(sort.descending(), one.descending) << one.name;
    }
}

TEST(TableSort, OrderHeadingsAndLogLine) {
    TableSort sort;
    const std::vector<std::wstring> starts{L"4 - Disabled", L"2 - Automatic", L"Not found",
                                           L"2 - Automatic"};
    const std::vector<std::uint64_t> ids{1, 2, 3, 4};
    EXPECT_TRUE(sort.order(starts, ids).empty()); // unsorted: the rows stay as they are
    sort.click(Column::start);
    EXPECT_EQ(sort.order(starts, ids), (std::vector<std::size_t>{1, 3, 0, 2}));
    EXPECT_EQ(sort.heading_text(Column::start, L"Current Start"), L"Current Start \u25B2");
    EXPECT_EQ(sort.heading_text(Column::key, L"Registry Key"), L"Registry Key");
    EXPECT_EQ(sort.sorted_line(L"Current Start"), L"Sorted by Current Start ascending.");
    sort.click(Column::start);
    // Descending is exactly the reverse, ties included.
    EXPECT_EQ(sort.order(starts, ids), (std::vector<std::size_t>{2, 0, 3, 1}));
    EXPECT_EQ(sort.heading_text(Column::start, L"Current Start"), L"Current Start \u25BC");
    EXPECT_EQ(sort.sorted_line(L"Current Start"), L"Sorted by Current Start descending.");
}

} // namespace
