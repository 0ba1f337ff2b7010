#include "window/service_properties.h"

#include "core/windows_names.h"

#include "registry_data/errors.h"
#include "text/display_text.h"
#include "window/failure_text.h"
#include "window/main_window.h"

#include <commctrl.h>

namespace {

constexpr wchar_t FAILURE_TITLE[] = L"Properties";

// 780×600 at 96 DPI is 1170×900 at 150 %: inside a 1400×1000 screen with
// room for the taskbar.
constexpr SIZE START_SIZE{780, 600};
constexpr SIZE MINIMUM_SIZE{420, 300};

std::vector<std::vector<std::wstring>> rows_of(const ServiceDetails& details) {
    std::vector<std::vector<std::wstring>> rows;
    for (const DetailRow& row : service_detail_rows(details))
        rows.push_back({row.label, row.value});
    return rows;
}

} // namespace

std::wstring service_properties_title(const ServiceDetails& details) {
    return (details.display_name.empty() ? details.key_name : details.display_name) +
           L" Properties";
}

ServicePropertiesWindow::ServicePropertiesWindow(HWND owner, const ServiceDetails& details)
    : frame_(owner, service_properties_title(details), START_SIZE, MINIMUM_SIZE,
             ListWindowHandlers{[this](int id) {
                                    if (id == IDCANCEL || id == IDOK)
                                        frame_.close();
                                },
                                {},
                                {}}) {
    frame_.add_label(L"&Properties of " + details.key_name + L":");
    list_ = frame_.add_list({{L"Property", 190}, {L"Value", 540}}, LVS_NOSORTHEADER | LVS_SINGLESEL,
                            0, 1);
    frame_.add_button(L"Close", IDCANCEL);
    ListWindow::set_rows(list_, rows_of(details));
}

void ServicePropertiesWindow::run_modal() {
    frame_.run_modal(list_);
}

void open_service_properties(RegistryServiceEditor& editor) {
    const std::vector<size_t> selected = editor.tree().selected_positions();
    if (selected.size() != 1)
        return; // the menu item is greyed; a key says nothing either
    const std::wstring service = editor.tree().rows()[selected.front()].cells[0];
    std::optional<ServiceDetails> details;
    try {
        details = editor.computer().service_details(service);
        if (details)
            give_windows_names(editor.computer(), *details); // whatever the View menu's choice
    } catch (const AppError& error) {
        MessageBoxW(
            editor.window(),
            shorten_for_display(L"Could not read " + service + L": " + error.message()).c_str(),
            FAILURE_TITLE, MB_ICONERROR | MB_OK);
        return;
    }
    if (!details) {
        MessageBoxW(editor.window(),
                    shorten_for_display(L"The service " + service +
                                        L" no longer exists: its key has been removed.")
                        .c_str(),
                    FAILURE_TITLE, MB_ICONERROR | MB_OK);
        return;
    }
    ServicePropertiesWindow window(editor.window(), *details);
    window.run_modal();
}
