#include "core/service_name_patterns.h"

#include "text/registry_name.h"

#include <algorithm>

namespace {

// * and ? over names already upper-cased unit by unit: the greedy match that
// goes back to the last * on a mismatch, linear in practice and never
// exponential.
bool matches_folded(std::wstring_view pattern, std::wstring_view name) {
    size_t p = 0, n = 0;
    size_t star = std::wstring_view::npos, star_at = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            star_at = n;
        } else if (star != std::wstring_view::npos) {
            p = star + 1;
            n = ++star_at;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

void add_once(std::vector<std::wstring>& keys, const std::wstring& key) {
    if (std::none_of(keys.begin(), keys.end(),
                     [&](const std::wstring& kept) { return same_registry_name(kept, key); }))
        keys.push_back(key);
}

// The keys whose name (or, with by_display, display name) matches.
std::vector<std::wstring> matching_keys(const std::wstring& typed,
                                        const std::vector<NamedService>& services,
                                        bool by_display) {
    std::vector<std::wstring> found;
    for (const NamedService& service : services)
        if (matches_name_pattern(typed, by_display ? service.display : service.key))
            found.push_back(service.key);
    return found;
}

} // namespace

bool is_name_pattern(std::wstring_view text) {
    return text.find_first_of(L"*?") != std::wstring_view::npos;
}

bool matches_name_pattern(std::wstring_view pattern, std::wstring_view name) {
    if (!is_name_pattern(pattern))
        return same_registry_name(pattern, name);
    return matches_folded(registry_name_key(pattern), registry_name_key(name));
}

NameResolution resolve_service_names(const std::vector<std::wstring>& typed,
                                     const std::vector<NamedService>& services) {
    NameResolution resolution;
    for (const std::wstring& name : typed) {
        std::vector<std::wstring> found = matching_keys(name, services, false);
        if (found.empty())
            found = matching_keys(name, services, true);
        if (found.empty())
            resolution.unmatched.push_back(name);
        for (const std::wstring& key : found)
            add_once(resolution.keys, key);
    }
    return resolution;
}

std::wstring unmatched_names_text(const std::vector<std::wstring>& unmatched) {
    std::wstring text;
    for (const std::wstring& name : unmatched) {
        text += text.empty() ? L"" : L" ";
        text += is_name_pattern(name) ? L"No service matches \"" + name +
                                            L"\" (neither a key's name nor a display "
                                            L"name)."
                                      : L"There is no service named \"" + name +
                                            L"\" (neither a key's name nor a display name).";
    }
    return text;
}
