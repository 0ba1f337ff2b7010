// The critical-service warning before a start type changes: one box listing
// every reason the guard found, for one service or for several at once.
#include "window/main_window.h"

namespace {

constexpr wchar_t SERVICE_WARNING_TITLE[] = L"Critical service warning";

std::wstring reason_lines(const std::vector<std::wstring>& reasons) {
    std::wstring text;
    for (const std::wstring& reason : reasons)
        text += L"\u2022 " + reason + L"\n";
    return text;
}

std::wstring warning_text(const std::vector<ServiceWarning>& warnings, size_t change_count) {
    if (change_count == 1)
        return L"Windows records this about " + warnings[0].service + L":\n\n" +
               reason_lines(warnings[0].reasons) + L"\nChange its start type anyway?";
    std::wstring text = L"Windows records this about these services:\n";
    for (const ServiceWarning& warning : warnings)
        text += L"\n" + warning.service + L":\n" + reason_lines(warning.reasons);
    return text + L"\nChange their start types anyway?";
}

} // namespace

bool RegistryServiceEditor::accept_service_warnings(const std::vector<StartChange>& changes) const {
    std::vector<ServiceWarning> warnings;
    try {
        warnings = service_guard_warnings(changes);
    } catch (...) {
        return true; // the guard only informs; what it cannot read never blocks a write
    }
    if (warnings.empty())
        return true;
    // No is the default answer: going on must be a deliberate choice.
    return ask_yes_no(SERVICE_WARNING_TITLE, warning_text(warnings, changes.size()),
                      MB_ICONWARNING);
}
