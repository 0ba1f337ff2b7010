// Reads the .reg text that the reg tool exports: UTF-16LE with a byte-order
// mark, the version header, key sections and value lines. Pure text work, so
// it builds and is tested natively as well.
#pragma once

#include "registry_data/value_target.h"
#include "text/registry_name.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::wstring_view REG_FILE_HEADER = L"Windows Registry Editor Version 5.00";

// Registry type codes, as the registry and hex(N) use them: one set for
// stored values and .reg text alike.
namespace reg_type = stored_type;

struct RegFileValue {
    std::wstring name;    // empty for the default value ("@")
    bool removed = false; // "name"=- : importing deletes the value
    std::uint32_t type = reg_type::none;
    std::vector<std::uint8_t> data; // the bytes as the registry holds them
};

struct RegFileSection {
    std::wstring key;     // as written between the brackets, "[-" removed
    bool removed = false; // [-KEY] : importing deletes the key
    std::vector<RegFileValue> values;
};

struct RegFile {
    std::vector<RegFileSection> sections;
};

// Text of a file's bytes: requires the UTF-16LE byte-order mark and whole code
// units; throws AppError saying what is wrong.
std::wstring decode_reg_file_bytes(std::string_view bytes);
// Parses .reg text (no byte-order mark). Throws AppError naming the line that
// cannot be read.
RegFile parse_reg_text(std::wstring_view text);
// The key of the first section line that a line break in the key's name cut
// in two, as the reg tool exports such a key ("[KEY" on one line, the rest of
// the name up to "]" on the next ones): the name with "\n" where each break
// was. Nothing when no section line is cut.
std::optional<std::wstring> key_cut_by_line_break(std::wstring_view text);
RegFile parse_reg_file_bytes(std::string_view bytes);

// "HKEY_LOCAL_MACHINE\{subkey}": the section name the reg tool writes for a key
// given with a short root name ("HKLM", "HKCU", ...).
std::wstring long_root_key_name(std::wstring_view root_short, std::wstring_view subkey);

// Key and value names compare by same_registry_name.
const RegFileSection* find_section(const RegFile& file, std::wstring_view key);
const RegFileValue* find_value(const RegFileSection& section, std::wstring_view name);

// The start of the value's line as .reg text writes it: "@=" for the default
// value, otherwise the name in quotes with \ and " escaped, then "=".
std::wstring reg_value_line_start(std::wstring_view name);

// UTF-16LE bytes of text followed by one NUL code unit, as REG_SZ holds it.
std::vector<std::uint8_t> reg_sz_bytes(std::wstring_view text);
