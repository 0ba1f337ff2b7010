#include "registry_data/backup_naming.h"

namespace {

bool is_file_name_safe(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
           c == L'_' || c == L'.' || c == L'-';
}

void append_zero_padded(std::wstring& out, int value, size_t width) {
    std::wstring digits = std::to_wstring(value);
    if (digits.size() < width)
        out.append(width - digits.size(), L'0');
    out += digits;
}

} // namespace

std::wstring make_safe_filename(std::wstring_view text, size_t max_length) {
    std::wstring safe;
    safe.reserve(text.size());
    bool in_replaced_run = false;
    for (wchar_t c : text) {
        if (is_file_name_safe(c)) {
            safe += c;
            in_replaced_run = false;
        } else if (!in_replaced_run) {
            safe += L'_';
            in_replaced_run = true;
        }
    }
    // The end of a key path names the service, so the start is what goes.
    if (safe.size() > max_length)
        safe.erase(0, safe.size() - max_length);
    return safe;
}

std::wstring key_backup_safe_name(std::wstring_view root_short, std::wstring_view subkey,
                                  size_t max_length) {
    std::wstring text(root_short);
    text += L'_';
    text += subkey;
    std::wstring whole = make_safe_filename(text, text.size());
    if (whole.size() <= max_length)
        return whole;
    static constexpr std::wstring_view JOIN = L"..";
    if (max_length <= JOIN.size())
        return whole.substr(0, max_length);
    // Two thirds for the start, which holds the root and the service's name.
    const size_t kept = max_length - JOIN.size();
    const size_t head = kept * 2 / 3;
    return whole.substr(0, head) + std::wstring(JOIN) + whole.substr(whole.size() - (kept - head));
}

std::wstring backup_timestamp(const std::tm& local_time) {
    std::wstring stamp;
    append_zero_padded(stamp, local_time.tm_year + 1900, 4);
    append_zero_padded(stamp, local_time.tm_mon + 1, 2);
    append_zero_padded(stamp, local_time.tm_mday, 2);
    stamp += L'_';
    append_zero_padded(stamp, local_time.tm_hour, 2);
    append_zero_padded(stamp, local_time.tm_min, 2);
    append_zero_padded(stamp, local_time.tm_sec, 2);
    return stamp;
}

std::wstring backup_file_name(std::wstring_view safe_name, std::wstring_view timestamp,
                              unsigned attempt) {
    std::wstring name(safe_name);
    name += L'_';
    name += timestamp;
    if (attempt > 1) {
        name += L'_';
        name += std::to_wstring(attempt);
    }
    name += L".reg";
    return name;
}

std::wstring file_in_folder(std::wstring_view folder, std::wstring_view name) {
    std::wstring path(folder);
    const bool drive_alone = folder.size() == 2 && folder[1] == L':';
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/' && !drive_alone)
        path += L'\\';
    return path + std::wstring(name);
}

bool has_reg_extension(std::wstring_view name) {
    if (name.size() < 4)
        return false;
    const std::wstring_view end = name.substr(name.size() - 4);
    return end[0] == L'.' && (end[1] | 0x20) == L'r' && (end[2] | 0x20) == L'e' &&
           (end[3] | 0x20) == L'g';
}
