// The hover tip's service lines: what the Service Control Manager says of a
// row's service now.
#include "window/main_window.h"

#include "core/service_tip.h"

std::vector<std::wstring> RegistryServiceEditor::row_status_tip(size_t row) const {
    if (row >= tree().rows().size())
        return {};
    return service_tip_lines(workspace_.computer(), tree().rows()[row].cells[0]);
}
