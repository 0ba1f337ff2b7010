// Service names as Get-Service takes them: a name may hold the wildcards *
// (any run of characters, none too) and ? (exactly one), and a name that is
// no service key's name is looked for among the display names. Letters
// compare as the registry compares key names (any letter case), so a
// pattern finds exactly the keys a typed name would open. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True when the text holds * or ?, the wildcards Get-Service takes in a name
// (Microsoft Learn, "Get-Service": -Name and -DisplayName, "Wildcard
// characters are permitted"). Service names compare without letter case
// (Microsoft Learn, "CreateServiceW function": lpServiceName).
bool is_name_pattern(std::wstring_view text);

// Whether the whole name matches the pattern; without wildcards, whether it
// is the same name.
bool matches_name_pattern(std::wstring_view pattern, std::wstring_view name);

// One service as a look-up sees it.
struct NamedService {
    std::wstring key;
    std::wstring display;
};

struct NameResolution {
    // The keys' names as the registry holds them, each once, in the order of
    // the typed names (a pattern's keys in the services' order).
    std::vector<std::wstring> keys;
    // The typed names and patterns that found no service.
    std::vector<std::wstring> unmatched;
};

// Each typed name or pattern is matched against the keys' names first; one
// that finds no key is matched against the display names, as Get-Service
// -DisplayName would take it.
NameResolution resolve_service_names(const std::vector<std::wstring>& typed,
                                     const std::vector<NamedService>& services);

// "There is no service named \"X\" (neither a key's name nor a display name)."
// and "No service matches \"Spo*\"." for each, joined with blanks.
std::wstring unmatched_names_text(const std::vector<std::wstring>& unmatched);
