#include "core/windows_names.h"

#include "core/change_plan.h"
#include "core/change_texts.h"
#include "core/computer.h"
#include "registry_data/stored_value.h"
#include "text/unicode_text.h"

#include <cwctype>

namespace {

bool starts_with_case_blind(std::wstring_view text, std::wstring_view start) {
    if (text.size() < start.size())
        return false;
    for (size_t index = 0; index < start.size(); ++index)
        if (static_cast<wchar_t>(std::towlower(text[index])) != start[index])
            return false;
    return true;
}

bool is_digit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// "@file,-id" or "@file,id", then an optional ";comment": the form that
// RegLoadMUIStringW and SHLoadIndirectString take (Microsoft Learn,
// "RegLoadMUIStringW function", "SHLoadIndirectString function"). A display
// name that merely begins with "@" is plain text.
bool is_file_reference(std::wstring_view text) {
    if (text.size() < 4 || text.front() != L'@')
        return false;
    const std::wstring_view reference = text.substr(0, text.find(L';'));
    const size_t comma = reference.rfind(L',');
    if (comma == std::wstring_view::npos || comma < 2)
        return false;
    std::wstring_view id = reference.substr(comma + 1);
    if (!id.empty() && id.front() == L'-')
        id.remove_prefix(1);
    if (id.empty())
        return false;
    for (wchar_t c : id)
        if (!is_digit(c))
            return false;
    return true;
}

// The lower-cased joined fields, as the scan's search text joins them.
std::wstring folded_search_text(std::wstring_view key, std::wstring_view display,
                                std::wstring_view description, std::wstring_view image) {
    std::wstring text;
    text.reserve(key.size() + display.size() + description.size() + image.size() + 3);
    text.append(key).append(L" ").append(display).append(L" ").append(description);
    text.append(L" ").append(image);
    return to_lower_full(text);
}

} // namespace

IndirectKind indirect_kind(std::wstring_view text) {
    // Package resources: Microsoft Learn, "SHLoadIndirectString function".
    if (starts_with_case_blind(text, L"ms-resource:") || starts_with_case_blind(text, L"@{"))
        return IndirectKind::shell;
    return is_file_reference(text) ? IndirectKind::resource_file : IndirectKind::none;
}

std::wstring IndirectStringCache::text_of(const StoredText& stored) {
    if (indirect_kind(stored.text) == IndirectKind::none)
        return stored.text;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = known_.find(stored.text); found != known_.end())
            return found->second.value_or(stored.text);
    }
    // Resolved outside the lock: a search resolving thousands on its worker
    // must not hold up the one tip the window's thread asks for meanwhile.
    // Two threads may then both ask for one reference; both get its text.
    std::optional<std::wstring> text = resolve_(stored);
    std::lock_guard lock(mutex_);
    return known_.emplace(stored.text, std::move(text)).first->second.value_or(stored.text);
}

WindowsNames windows_names_through(IndirectStringCache& cache, const StoredNames& stored,
                                   bool with_descriptions) {
    WindowsNames names;
    names.display = cache.text_of({stored.service, L"DisplayName", stored.display});
    if (with_descriptions)
        names.description = cache.text_of({stored.service, L"Description", stored.description});
    return names;
}

void add_windows_names(Computer& computer, std::vector<ServiceMatch>& matches) {
    std::vector<StoredNames> stored;
    stored.reserve(matches.size());
    for (const ServiceMatch& match : matches)
        stored.push_back({match.key, match.display, match.description});
    std::vector<WindowsNames> names = computer.windows_names(stored, true);
    for (size_t index = 0; index < matches.size() && index < names.size(); ++index) {
        matches[index].windows_display = std::move(names[index].display);
        matches[index].windows_description = std::move(names[index].description);
    }
}

bool service_matches_either_text(const ServiceMatch& match, std::wstring_view query) {
    if (query.empty())
        return true;
    if (folded_search_text(match.key, match.display, match.description, match.image).find(query) !=
        std::wstring::npos)
        return true;
    if (!match.windows_display && !match.windows_description)
        return false;
    return folded_search_text(match.key, shown_display(match),
                              match.windows_description.value_or(match.description), match.image)
               .find(query) != std::wstring::npos;
}

std::optional<std::vector<ServiceMatch>>
find_services_by_either_text(Computer& computer, const std::wstring& query, std::stop_token stop) {
    std::optional<std::vector<ServiceMatch>> all = computer.find_services(L"", stop);
    if (!all || stop.stop_requested())
        return std::nullopt;
    add_windows_names(computer, *all);
    std::vector<ServiceMatch> matches;
    for (ServiceMatch& match : *all)
        if (service_matches_either_text(match, query))
            matches.push_back(std::move(match));
    return matches;
}

const std::wstring& shown_display(const ServiceMatch& match) {
    return match.windows_display ? *match.windows_display : match.display;
}

bool any_display_name_is_reference(const std::vector<ServiceMatch>& matches) {
    for (const ServiceMatch& match : matches)
        if (indirect_kind(match.display) != IndirectKind::none)
            return true;
    return false;
}

std::wstring windows_display_name(Computer& computer, const std::wstring& service) {
    std::wstring stored;
    try {
        const std::optional<StoredValue> name = computer.read_value(
            ValueTarget{service_key_path(service), L"DisplayName", PathEnds::exact});
        if (!name)
            return L"";
        stored = stored_value_text(*name);
    } catch (const AppError&) {
        return L"";
    }
    const std::vector<WindowsNames> names = computer.windows_names({{service, stored, L""}}, false);
    return names.empty() ? stored : names.front().display;
}

void name_warnings_as_windows_does(Computer& computer, std::vector<ServiceWarning>& warnings) {
    std::vector<StoredNames> stored;
    stored.reserve(warnings.size());
    for (const ServiceWarning& warning : warnings)
        stored.push_back({warning.service, warning.display_name, L""});
    const std::vector<WindowsNames> names = computer.windows_names(stored, false);
    for (size_t index = 0; index < warnings.size() && index < names.size(); ++index)
        warnings[index].display_name = names[index].display;
}

void give_windows_names(Computer& computer, ServiceDetails& details) {
    std::vector<WindowsNames> names = computer.windows_names(
        {{details.key_name, details.display_name, details.description}}, true);
    if (names.empty())
        return;
    details.display_name = std::move(names.front().display);
    details.description = std::move(names.front().description);
}

const std::wstring& table_display(const ServiceMatch& match, bool windows_names) {
    return windows_names ? shown_display(match) : match.display;
}

std::wstring tip_description(const ServiceMatch& match, bool windows_names) {
    const std::wstring& description =
        match.windows_description && !match.windows_description->empty()
            ? *match.windows_description
            : match.description;
    if (windows_names || !match.windows_display || *match.windows_display == match.display)
        return description;
    const std::wstring name = service_with_display_name(match.key, *match.windows_display);
    return description.empty() ? name : name + L"\r\n\r\n" + description;
}

std::wstring tip_description_of(Computer& computer, const std::wstring& service,
                                const std::wstring& display, const std::wstring& description) {
    std::vector<ServiceMatch> one(1);
    one.front().key = service;
    one.front().display = display;
    one.front().description = description;
    add_windows_names(computer, one);
    return tip_description(one.front(), false);
}

void name_start_lines_as_windows_does(Computer& computer, std::vector<StartLine>& lines,
                                      size_t at_most) {
    std::vector<StoredNames> stored;
    std::vector<size_t> named;
    for (size_t index = 0; index < lines.size() && index < at_most; ++index) {
        try {
            const std::optional<StoredValue> name = computer.read_value(ValueTarget{
                service_key_path(lines[index].service), L"DisplayName", PathEnds::exact});
            if (!name)
                continue;
            const std::wstring text = stored_value_text(*name);
            if (indirect_kind(text) == IndirectKind::none)
                continue;
            stored.push_back({lines[index].service, text, L""});
            named.push_back(index);
        } catch (const AppError&) {
            // A name that cannot be read leaves the key's name.
        }
    }
    if (stored.empty())
        return;
    const std::vector<WindowsNames> names = computer.windows_names(stored, false);
    for (size_t at = 0; at < named.size() && at < names.size(); ++at)
        if (names[at].display != stored[at].display && !names[at].display.empty())
            lines[named[at]].service = names[at].display + L" (" + lines[named[at]].service + L")";
}
