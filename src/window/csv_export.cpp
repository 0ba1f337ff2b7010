// File > Export to CSV: the listed services, as the file form has them, into a chosen file.
#include "window/main_window.h"

#include "core/service_columns.h"
#include "core/table_text.h"
#include "system/file_bytes.h"
#include "text/counted_noun.h"
#include "ui/file_dialogs.h"
#include "window/failure_text.h"

namespace {

constexpr wchar_t CSV_DIALOG_TITLE[] = L"Export to CSV";

} // namespace

void RegistryServiceEditor::export_listed_services_to_csv() {
    const std::optional<std::wstring> chosen =
        choose_file_to_save(window_, {CSV_DIALOG_TITLE, L"services.csv",
                                      L"CSV files (*.csv)\0*.csv\0All files (*.*)\0*.*\0", L"csv"});
    if (!chosen)
        return;
    const std::wstring& path = *chosen;
    TextRows rows;
    rows.push_back(service_csv_headings());
    for (const TableRow& row : tree().rows()) {
        // The five columns and the description: the file's form whatever is shown.
        std::vector<std::wstring> fields(
            row.cells.begin(),
            row.cells.begin() + static_cast<std::ptrdiff_t>(SERVICE_COLUMN_HEADINGS.size()));
        fields.push_back(row.description);
        rows.push_back(std::move(fields));
    }
    try {
        write_file_bytes(path, csv_file_bytes(rows));
        log(L"Exported " + counted_services(tree().rows().size()) + L" to " + path);
    } catch (...) {
        std::wstring message = current_failure_message();
        log(L"Export failed: " + message);
        show_error(L"Export failed", message);
    }
}
