#include "core/service_columns.h"

std::vector<std::wstring> service_csv_headings() {
    std::vector<std::wstring> headings;
    for (const auto& [column, heading] : SERVICE_COLUMN_HEADINGS)
        headings.emplace_back(heading);
    headings.emplace_back(L"Description");
    return headings;
}
