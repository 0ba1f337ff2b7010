// Service names as the console takes them: keys' names, display names and
// wildcard patterns, resolved into keys before a command runs.
#include "console/console_commands.h"

#include "core/windows_names.h"

#include <algorithm>

std::vector<NamedService> named_services(const std::vector<ServiceMatch>& matches) {
    std::vector<NamedService> named;
    named.reserve(matches.size());
    for (const ServiceMatch& match : matches)
        // Windows' name where the stored one is a reference it resolves: a
        // person types "Print Spooler", not "@%systemroot%\system32\spoolsv.exe,-1".
        named.push_back(NamedService{match.key, match.windows_display.value_or(match.display)});
    return named;
}

NameResolution typed_services(Computer& computer, const std::vector<std::wstring>& typed) {
    if (std::none_of(typed.begin(), typed.end(),
                     [](const std::wstring& name) { return is_name_pattern(name); }) &&
        start_types_of(computer, typed).size() == typed.size())
        return NameResolution{typed, {}};
    const std::vector<ServiceMatch> matches =
        find_services_by_either_text(computer, L"", {}).value_or(std::vector<ServiceMatch>{});
    return resolve_service_names(typed, named_services(matches));
}
