#include "registry_data/command_line.h"

namespace {

bool needs_quotes(std::wstring_view argument) {
    return argument.empty() || argument.find_first_of(L" \t\n\v\"") != std::wstring_view::npos;
}

} // namespace

std::wstring quote_windows_argument(std::wstring_view argument) {
    if (!needs_quotes(argument))
        return std::wstring(argument);

    std::wstring quoted = L"\"";
    size_t pending_backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++pending_backslashes;
            continue;
        }
        if (c == L'"') {
            // Each backslash before a quote is doubled, then the quote itself escaped.
            quoted.append(pending_backslashes * 2 + 1, L'\\');
        } else {
            // Backslashes not followed by a quote are taken literally.
            quoted.append(pending_backslashes, L'\\');
        }
        quoted += c;
        pending_backslashes = 0;
    }
    // Trailing backslashes would otherwise escape the closing quote.
    quoted.append(pending_backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring build_command_line(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (const auto& argument : arguments) {
        if (!line.empty())
            line += L' ';
        line += quote_windows_argument(argument);
    }
    return line;
}
