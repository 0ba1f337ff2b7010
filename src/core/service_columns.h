// The service table's columns and their headings. The window's table, its
// CSV export and the console's `list --format csv` use these same words, so a
// spreadsheet made from either program reads the same.
#pragma once

#include "core/sort_keys.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Column identifier to heading, in the table's column order.
inline constexpr std::array<std::pair<ServiceColumn, std::wstring_view>, 5>
    SERVICE_COLUMN_HEADINGS = {{
        {ServiceColumn::key, L"Registry Key"},
        {ServiceColumn::display, L"Display Name"},
        {ServiceColumn::start, L"Current Start"},
        {ServiceColumn::image, L"ImagePath"},
        {ServiceColumn::status, L"Status"},
    }};

// The heading row of an exported service list: the table's columns in their
// order, then "Description". Both programs' CSV files begin with it.
std::vector<std::wstring> service_csv_headings();
