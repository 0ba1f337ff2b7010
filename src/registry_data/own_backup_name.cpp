#include "registry_data/own_backup_name.h"

#include "registry_data/backup_naming.h"

namespace {

bool is_digit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Takes `count` digits from the front of text; false when they are not there.
bool take_digits(std::wstring_view& text, size_t count) {
    if (text.size() < count)
        return false;
    for (size_t index = 0; index < count; ++index)
        if (!is_digit(text[index]))
            return false;
    text.remove_prefix(count);
    return true;
}

bool take(std::wstring_view& text, wchar_t c) {
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

// "_2", "_3", ...: an attempt number as backup_file_name writes it.
bool is_attempt_suffix(std::wstring_view text) {
    if (!take(text, L'_') || text.empty() || text.front() == L'0')
        return false;
    for (wchar_t c : text)
        if (!is_digit(c))
            return false;
    return text != L"1";
}

} // namespace

bool is_own_backup_name_of(std::wstring_view file_name, std::wstring_view root_short,
                           std::wstring_view subkey) {
    if (!has_reg_extension(file_name))
        return false;
    std::wstring_view rest = file_name.substr(0, file_name.size() - 4);
    const std::wstring safe_name = key_backup_safe_name(root_short, subkey);
    if (!rest.starts_with(safe_name))
        return false;
    rest.remove_prefix(safe_name.size());
    if (!take(rest, L'_') || !take_digits(rest, 8) || !take(rest, L'_') || !take_digits(rest, 6))
        return false;
    return rest.empty() || is_attempt_suffix(rest);
}

std::wstring_view file_name_of(std::wstring_view path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}
