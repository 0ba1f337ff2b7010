// Every call the program makes to the Windows registry API. Keys are opened for
// one operation and closed at its end by unique_hkey, on every path.
#pragma once

#include "system/computer_roots.h"

#include "registry_data/registry_path.h"
#include "registry_data/start_types.h"
#include "handles/unique_resource.h"
#include "system/system_error.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

inline constexpr std::wstring_view SERVICES_PATH = L"SYSTEM\\CurrentControlSet\\Services";
// Added to every open so that the 64-bit view is used, from any process.
inline constexpr REGSAM KEY_64 = KEY_WOW64_64KEY;

// Registry data in its own kind: DWORD, QWORD, text (up to its first NUL),
// a list of texts, or raw bytes.
using RegData = std::variant<std::uint32_t, std::uint64_t, std::wstring, std::vector<std::wstring>,
                             std::vector<std::uint8_t>>;

struct RegValue {
    RegData data;
    DWORD type = REG_NONE; // the registry's own type code
};

HKEY root_key_handle(RegistryRoot root, const ComputerRoots& roots = local_roots());

// Numbers in decimal, texts as they are, lists and bytes in a printable form.
std::wstring reg_data_to_text(const RegData& data);
// Whole number as query_dword_safe reads it: numbers unchanged, text (or bytes
// read as ASCII text) by parse_signed_whole_number, nothing for other kinds.
std::optional<WholeNumber> reg_data_to_whole_number(const RegData& data);
// Turns raw value bytes of the given type into RegData.
RegData decode_reg_data(DWORD type, const std::uint8_t* bytes, size_t size);

// Opens parent\subkey with access | KEY_64; throws SystemError on failure.
unique_hkey open_registry_key(HKEY parent, std::wstring_view subkey, REGSAM access);
// The names of a key's direct subkeys, in the registry's own order (Microsoft
// Learn, "RegEnumKeyExW function"); throws SystemError, its message after
// `context`, when the key cannot be listed to its end.
std::vector<std::wstring> subkey_names(HKEY key, const std::wstring& context);

// The key, or nothing when it does not exist (ERROR_FILE_NOT_FOUND): a
// missing key is normal for the guard's and the triggers' looks, and an
// exception for each costs tens of microseconds under Wine, per service of a
// batch. Throws SystemError on other failures.
std::optional<unique_hkey> open_registry_key_if_present(HKEY parent, std::wstring_view subkey,
                                                        REGSAM access);
// Queries one value of an open key; throws SystemError on failure.
RegValue query_registry_value(HKEY key, std::wstring_view value_name);
// The value, or nothing when the key has no value of that name; throws
// SystemError on other failures.
std::optional<RegValue> query_registry_value_if_present(HKEY key, std::wstring_view value_name);

RegValue read_reg_value(std::wstring_view path_text, std::wstring_view value_name,
                        PathEnds ends = PathEnds::trimmed);
// Refuses a number above 4294967295 (after the key has been opened); writes nothing then.
void set_dword_value(std::wstring_view path_text, std::wstring_view value_name,
                     const WholeNumber& value_data, PathEnds ends = PathEnds::trimmed);

std::wstring query_value_safe(HKEY key, std::wstring_view value_name,
                              const std::wstring& default_value = {});
std::optional<WholeNumber> query_dword_safe(HKEY key, std::wstring_view value_name,
                                            const std::optional<WholeNumber>& default_value = {});
