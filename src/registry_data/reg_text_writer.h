// Writes .reg text the way the reg tool's export writes it: UTF-16LE with a
// byte-order mark, the version header, each key's section followed by a blank
// line, CR LF line ends; values as "name"= (or @=) with \ and " escaped, then
// dword:xxxxxxxx, a quoted string, hex:/hex(N): bytes wrapped on continuation
// lines, or - for a deletion; [-KEY] for a deleted key. What parse_reg_text
// reads back from it is exactly what was given.
#pragma once

#include "registry_data/reg_file.h"

#include <string>
#include <string_view>

// "{what} holds a line break or NUL character, which a .reg file cannot hold:
// {name, its first 200 characters}": why a key path or value name has no .reg line.
std::wstring unwritable_name_message(std::wstring_view what, std::wstring_view name);

// The whole file's text (no byte-order mark). Throws AppError when a key or
// value name holds a line break or NUL, which no .reg line can carry.
std::wstring reg_file_text(const RegFile& file);
// The file's bytes: the UTF-16LE byte-order mark and reg_file_text.
std::string reg_file_bytes(const RegFile& file);

// "[KEY]" (or "[-KEY]") and its value lines, each ending in CR LF, then a blank line.
std::wstring reg_section_text(const RegFileSection& section);
// One value's line (or lines, for wrapped hex data), ending in CR LF.
std::wstring reg_value_text(const RegFileValue& value);
