// Properties as the main window opens it: the service's facts read off the
// window's thread, and every change asked for there run by the window itself
// (its one runner for the startup type, its service commands for the state),
// exactly as the table's menu runs them.
#include "ui/message_box.h"
#include "window/service_properties.h"

#include "core/service_tip.h"
#include "core/start_type_choice.h"
#include "core/windows_names.h"
#include "registry_data/errors.h"
#include "window/busy_wait.h"
#include "window/failure_text.h"
#include "window/main_window.h"
#include "window/service_commands_flow.h"

namespace {

constexpr wchar_t FAILURE_TITLE[] = L"Properties";

// The table's own plan for its four choices; Boot and System, which only a
// driver is offered, the same plan with their Start number.
ChangePlan properties_start_type_plan(Computer& computer, const std::wstring& service,
                                      PropertiesStartType start) {
    const StartTypeChoice choice = start_type_choice_of(start);
    std::optional<WholeNumber> delay;
    if (choice_reads_delayed_autostart(choice))
        delay = service_number(computer, service, L"DelayedAutostart");
    const std::vector<ChosenService> chosen{ChosenService{service, std::move(delay)}};
    if (std::optional<StartChoice> table_choice = table_choice_of(start))
        return table_start_type_plan(chosen, *table_choice);
    return set_start_type_plan(chosen, choice);
}

// Reading every service key takes the better part of a second with thousands
// of them: done on a thread of its own while the window keeps painting.
std::optional<ServiceDetails> read_details_while_painting(HWND window, Computer& computer,
                                                          const std::wstring& service) {
    std::optional<ServiceDetails> details;
    run_while_painting(window, [&] {
        details = computer.service_details(service);
        if (details)
            give_windows_names(computer, *details); // whatever the View menu's choice
    });
    return details;
}

PropertiesActions actions_for(RegistryServiceEditor& editor, const std::wstring& service,
                              const HWND& dialog) {
    PropertiesActions actions;
    actions.set_start_type = [&editor, service](PropertiesStartType start) {
        const ChangeOutcome outcome = editor.run_start_type_plan(
            properties_start_type_plan(editor.workspace().computer(), service, start));
        return outcome.status == ChangeStatus::done || outcome.status == ChangeStatus::partial;
    };
    actions.control = [&editor, service](StateCommand command) {
        if (command == StateCommand::start || command == StateCommand::stop)
            control_services(editor,
                             command == StateCommand::start ? ServiceCommand::start
                                                            : ServiceCommand::stop,
                             {service});
        else
            pause_or_resume_service(editor, service, command == StateCommand::pause);
    };
    actions.read_again = [&editor, service, &dialog]() -> std::optional<ServiceDetails> {
        try {
            return read_details_while_painting(dialog, editor.workspace().computer(), service);
        } catch (const AppError&) {
            return std::nullopt; // the page keeps what it showed
        }
    };
    return actions;
}

} // namespace

void open_service_properties(RegistryServiceEditor& editor) {
    const std::vector<size_t> selected = editor.tree().selected_positions();
    if (selected.size() != 1)
        return; // the menu item is greyed; a key says nothing either
    const std::wstring service = editor.tree().rows()[selected.front()].cells[0];
    std::optional<ServiceDetails> details;
    try {
        details =
            read_details_while_painting(editor.window(), editor.workspace().computer(), service);
    } catch (const AppError& error) {
        show_error_box(editor.window(), FAILURE_TITLE,
                       L"Could not read " + service + L": " + error.message());
        return;
    }
    if (!details) {
        show_error_box(editor.window(), FAILURE_TITLE,
                       L"The service " + service + L" no longer exists: its key has been removed.");
        return;
    }
    HWND dialog = nullptr;
    ServicePropertiesWindow window(editor.window(),
                                   PropertiesPlace{editor.dpi(), editor.hooks().work_area},
                                   std::move(*details), actions_for(editor, service, dialog));
    dialog = window.window();
    window.run_modal();
}
