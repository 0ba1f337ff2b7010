#include "registry_data/registry_path.h"

#include "registry_data/errors.h"
#include "text/unicode_text.h"

#include <algorithm>
#include <cstddef>

const std::array<RootAlias, 10> ROOT_ALIASES = {{
    {L"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine, L"HKLM"},
    {L"HKLM", RegistryRoot::LocalMachine, L"HKLM"},
    {L"HKEY_CURRENT_USER", RegistryRoot::CurrentUser, L"HKCU"},
    {L"HKCU", RegistryRoot::CurrentUser, L"HKCU"},
    {L"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot, L"HKCR"},
    {L"HKCR", RegistryRoot::ClassesRoot, L"HKCR"},
    {L"HKEY_USERS", RegistryRoot::Users, L"HKU"},
    {L"HKU", RegistryRoot::Users, L"HKU"},
    {L"HKEY_CURRENT_CONFIG", RegistryRoot::CurrentConfig, L"HKCC"},
    {L"HKCC", RegistryRoot::CurrentConfig, L"HKCC"},
}};

namespace {

constexpr std::wstring_view COMPUTER_PREFIX = L"Computer\\";
constexpr std::array<std::wstring_view, 5> COLON_SHORT_NAMES = {L"HKLM", L"HKCU", L"HKCR", L"HKU",
                                                                L"HKCC"};

// Root names are ASCII; only ASCII letters fold, so look-alikes such as a
// dotless i or a long s never stand in for a letter of a root name.
wchar_t ascii_upper(wchar_t c) {
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
}

bool ascii_iequals(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return ascii_upper(x) == ascii_upper(y); });
}

bool ascii_istarts_with(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}

std::wstring trimmed_with_backslashes(std::wstring_view path_text) {
    std::wstring text = trim_white_space(path_text);
    std::replace(text.begin(), text.end(), L'/', L'\\');
    return text;
}

void remove_computer_prefix(std::wstring& text) {
    if (ascii_istarts_with(text, COMPUTER_PREFIX))
        text.erase(0, COMPUTER_PREFIX.size());
}

// "hklm:\Software" becomes "hklm\Software"; full root names have no colon form.
void remove_colon_after_short_name(std::wstring& text) {
    for (std::wstring_view short_name : COLON_SHORT_NAMES) {
        if (ascii_istarts_with(text, short_name) && text.size() >= short_name.size() + 2 &&
            text[short_name.size()] == L':' && text[short_name.size() + 1] == L'\\') {
            text.erase(short_name.size(), 1);
            return;
        }
    }
}

// Longest aliases first; equal lengths keep the table's order.
std::array<RootAlias, 10> aliases_longest_first() {
    std::array<RootAlias, 10> ordered = ROOT_ALIASES;
    std::stable_sort(ordered.begin(), ordered.end(), [](const RootAlias& a, const RootAlias& b) {
        return a.alias.size() > b.alias.size();
    });
    return ordered;
}

} // namespace

RegistryLocation normalize_registry_path(std::wstring_view path_text, PathEnds ends) {
    std::wstring text =
        ends == PathEnds::exact ? std::wstring(path_text) : trimmed_with_backslashes(path_text);
    remove_computer_prefix(text);
    remove_colon_after_short_name(text);

    static const std::array<RootAlias, 10> ordered = aliases_longest_first();
    for (const RootAlias& entry : ordered) {
        const std::size_t length = entry.alias.size();
        if (ascii_iequals(text, entry.alias))
            return {entry.root, std::wstring(), std::wstring(entry.short_name)};
        if (text.size() > length && text[length] == L'\\' &&
            ascii_iequals(std::wstring_view(text).substr(0, length), entry.alias))
            return {entry.root, text.substr(length + 1), std::wstring(entry.short_name)};
    }
    throw ValidationError(std::wstring(INVALID_PATH_MESSAGE));
}
