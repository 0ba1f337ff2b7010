// Handles the table's "Export as Group Policy template…".
#include "window/policy_template_command.h"
#include "ui/message_box.h"
#include "text/counted_noun.h"

#include "core/security_template.h"
#include "registry_data/errors.h"
#include "system/file_bytes.h"
#include "text/registry_name.h"
#include "ui/file_dialogs.h"
#include "window/failure_text.h"

namespace {

// The template's entries, in the order given. Selected services that have no
// key or no Start here any more refuse the export (AppError naming them);
// listed ones count as having no start type, which the template leaves out.
std::vector<TemplateServiceStart>
template_entries(Computer& computer, const std::vector<std::wstring>& services, TemplateRows rows) {
    const std::vector<CurrentStartType> found = start_types_of(computer, services);
    std::vector<TemplateServiceStart> entries;
    std::wstring missing;
    for (const std::wstring& name : services) {
        auto here = std::find_if(found.begin(), found.end(), [&](const CurrentStartType& service) {
            return same_registry_name(service.service, name);
        });
        if (here == found.end() || !here->start) {
            missing += (missing.empty() ? L"" : L", ") + name;
            entries.push_back(TemplateServiceStart{name, std::nullopt, false});
            continue;
        }
        entries.push_back(
            TemplateServiceStart{here->service, here->start, here->delayed_autostart == 1u});
    }
    if (!missing.empty() && rows == TemplateRows::selected)
        throw AppError(L"No service with a Start value here: " + missing +
                       L". Nothing was exported.");
    return entries;
}

void refuse(HWND owner, const std::wstring& message,
            const std::function<void(std::wstring_view)>& log) {
    log(L"Export failed: " + message);
    show_error_box(owner, L"Export failed", message);
}

} // namespace

void export_policy_template_command(HWND owner, Computer& computer,
                                    const std::vector<std::wstring>& services, TemplateRows rows,
                                    const std::function<void(std::wstring_view)>& log) {
    if (services.empty())
        return;
    TemplateOfAll saved;
    try {
        const std::vector<TemplateServiceStart> entries =
            template_entries(computer, services, rows);
        if (rows == TemplateRows::every_listed)
            saved = template_of_all_it_can_hold(entries);
        else
            saved = TemplateOfAll{security_template_bytes(entries), entries.size(), {}};
    } catch (...) {
        refuse(owner, current_failure_message(), log);
        return;
    }
    const std::optional<std::wstring> file = choose_file_to_save(
        owner, {POLICY_TEMPLATE_DIALOG_TITLE, L"services.inf",
                L"Security templates (*.inf)\0*.inf\0All files (*.*)\0*.*\0", L"inf"});
    if (!file)
        return;
    try {
        write_file_bytes(*file, saved.bytes);
        log(L"Exported " + counted_services(saved.count) + L" to a Group Policy template: " +
            *file);
        if (!saved.left_out.empty())
            log(left_out_text(saved.left_out));
    } catch (...) {
        refuse(owner, current_failure_message(), log);
    }
}
