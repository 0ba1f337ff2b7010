#include "console_text/powershell_words.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

std::optional<std::wstring> startup_type_name(const std::optional<WholeNumber>& start,
                                              bool delayed) {
    if (!start)
        return std::nullopt;
    const std::optional<std::uint32_t> number = start->to_dword();
    if (number == 2u)
        return delayed ? L"AutomaticDelayedStart" : L"Automatic";
    if (number == 3u)
        return L"Manual";
    if (number == 4u)
        return L"Disabled";
    return L"InvalidValue";
}

std::wstring service_type_flags_name(std::uint32_t type) {
    struct Flag {
        std::uint32_t bit;
        const wchar_t* name;
    };
    static constexpr Flag FLAGS[] = {
        {1, L"KernelDriver"},         {2, L"FileSystemDriver"}, {4, L"Adapter"},
        {8, L"RecognizerDriver"},     {16, L"Win32OwnProcess"}, {32, L"Win32ShareProcess"},
        {256, L"InteractiveProcess"},
    };
    std::uint32_t named = 0;
    std::wstring text;
    for (const Flag& flag : FLAGS)
        if (type & flag.bit) {
            named |= flag.bit;
            text += (text.empty() ? L"" : L", ") + std::wstring(flag.name);
        }
    if (named != type || type == 0)
        return std::to_wstring(type);
    return text;
}

std::wstring iso_8601_text(const LocalTime& time) {
    const int offset = std::abs(time.offset_minutes);
    wchar_t text[40];
    std::swprintf(text, std::size(text), L"%04u-%02u-%02uT%02u:%02u:%02u%lc%02d:%02d", time.year,
                  time.month, time.day, time.hour, time.minute, time.second,
                  time.offset_minutes < 0 ? L'-' : L'+', offset / 60, offset % 60);
    return text;
}

std::wstring history_kind_name(HistoryKind kind) {
    switch (kind) {
    case HistoryKind::start_types:
        return L"StartTypes";
    case HistoryKind::template_file:
        return L"Template";
    case HistoryKind::backup:
        break;
    }
    return L"Backup";
}

std::wstring history_kind_words(HistoryKind kind) {
    switch (kind) {
    case HistoryKind::start_types:
        return L"start types";
    case HistoryKind::template_file:
        return L"template";
    case HistoryKind::backup:
        break;
    }
    return L"backup";
}
