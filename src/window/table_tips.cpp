// The hover tip's text for a cell: the cut-off text, the description, the state.
#include "window/main_window.h"

#include "core/windows_names.h"

std::wstring RegistryServiceEditor::row_tip_text(size_t row, ServiceColumn column) const {
    if (row >= tree().rows().size())
        return {};
    const TableRow& table_row = tree().rows()[row];
    std::wstring text;
    if (tree().cell_is_cut_off(row, column))
        text = table_row.cells[static_cast<size_t>(column)];
    // With the choice off the row holds the stored texts: Windows' names are
    // resolved for this one row when its tip is shown (once per reference).
    const std::wstring description =
        workspace_.windows_names() ? table_row.description
                                   : tip_description_of(workspace_.computer(), table_row.cells[0],
                                                        table_row.cells[1], table_row.description);
    if (!description.empty()) {
        if (!text.empty())
            text += L"\r\n\r\n";
        text += description;
    }
    // What the Service Control Manager says now, and a delayed automatic start.
    std::vector<std::wstring> status = row_status_tip(row);
    for (size_t index = 0; index < status.size(); ++index) {
        if (!text.empty())
            text += index == 0 ? L"\r\n\r\n" : L"\r\n";
        text += status[index];
    }
    return text;
}
