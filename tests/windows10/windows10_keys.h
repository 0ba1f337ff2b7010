// Windows 10's own service keys, imported into this test program's prefix
// from tests/fixtures/win10-services.reg (scripts/in_windows10_prefix.sh),
// read back here with the plain registry API so that the tests do not depend
// on the code under test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

inline const std::wstring SERVICES_SUBKEY = L"SYSTEM\\CurrentControlSet\\Services";

// The services the fixture holds, in its order (its top-level keys).
std::vector<std::wstring> fixture_services();

struct RawValue {
    DWORD type = REG_NONE;
    std::vector<std::uint8_t> bytes;
    bool operator==(const RawValue&) const = default;
};
// Every value of a key and of its subkeys, by "subkey path\value name".
using KeyTree = std::map<std::wstring, RawValue>;
KeyTree read_key_tree(const std::wstring& subkey);

// A text value of a service's key as stored (no expansion, no resolution).
std::optional<std::wstring> stored_text(const std::wstring& service, const std::wstring& value);
std::vector<std::wstring> stored_multi_text(const std::wstring& service, const std::wstring& value);
std::optional<DWORD> stored_dword(const std::wstring& service, const std::wstring& value);
void set_start_value(const std::wstring& service, DWORD start);

// Whole UTF-16 text of a file written by reg export or this program.
std::wstring file_text_utf16(const std::wstring& path);
