// The hover tip's service lines: what the Service Control Manager says of a
// row's service now.
#include "window/main_window.h"

#include "system/service_control.h"

std::vector<std::wstring> RegistryServiceEditor::row_status_tip(size_t row) const {
    if (row >= tree_.rows().size())
        return {};
    return service_status_details(tree_.rows()[row].cells[0]);
}
