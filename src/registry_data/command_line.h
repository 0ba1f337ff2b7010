// Windows command-line quoting (pure text work).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Quotes one argument by the rules CommandLineToArgvW and the C runtime use to
// split a command line, so that it arrives whole (blanks, quotes, backslashes).
std::wstring quote_windows_argument(std::wstring_view argument);
// The arguments quoted and joined with single blanks.
std::wstring build_command_line(const std::vector<std::wstring>& arguments);
