#include "system/registry_access.h"

#include "registry_data/stored_value.h"
#include "registry_data/errors.h"

#include <array>
#include <cstring>
#include <cwchar>

namespace {

// Most values (service names, descriptions, paths, numbers) fit here, so one
// RegQueryValueExW call per value is the rule; each call is a round trip to
// the registry, which is what a scan of every service pays for.
constexpr DWORD INLINE_VALUE_BYTES = 2048;

// Registry key and value names are far shorter than this; longer text still works.
constexpr std::size_t INLINE_NAME_CHARS = 260;

// A NUL-terminated copy of a name, on the stack when it is short.
class TerminatedName {
  public:
    explicit TerminatedName(std::wstring_view name) {
        if (name.size() < inline_.size()) {
            std::wmemcpy(inline_.data(), name.data(), name.size());
            inline_[name.size()] = L'\0';
            text_ = inline_.data();
        } else {
            long_ = std::wstring(name);
            text_ = long_.c_str();
        }
    }
    TerminatedName(const TerminatedName&) = delete;
    TerminatedName& operator=(const TerminatedName&) = delete;
    const wchar_t* c_str() const noexcept { return text_; }

  private:
    std::array<wchar_t, INLINE_NAME_CHARS> inline_;
    std::wstring long_;
    const wchar_t* text_ = nullptr;
};

std::uint32_t little_endian_32(const std::uint8_t* b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

std::uint64_t little_endian_64(const std::uint8_t* b) {
    return std::uint64_t{little_endian_32(b)} | std::uint64_t{little_endian_32(b + 4)} << 32;
}

// UTF-16 units of the data; an odd trailing byte belongs to no unit.
std::wstring utf16_units(const std::uint8_t* bytes, size_t size) {
    std::wstring units(size / sizeof(wchar_t), L'\0');
    if (!units.empty())
        std::memcpy(units.data(), bytes, units.size() * sizeof(wchar_t));
    return units;
}

std::wstring text_up_to_nul(const std::uint8_t* bytes, size_t size) {
    std::wstring units = utf16_units(bytes, size);
    const size_t nul = units.find(L'\0');
    if (nul != std::wstring::npos)
        units.resize(nul);
    return units;
}

std::vector<std::wstring> text_list(const std::uint8_t* bytes, size_t size) {
    const std::wstring units = utf16_units(bytes, size);
    std::vector<std::wstring> items;
    size_t start = 0;
    while (start < units.size()) {
        size_t end = units.find(L'\0', start);
        if (end == std::wstring::npos)
            end = units.size();
        if (end == start)
            break; // the empty string ends the list
        items.emplace_back(units, start, end - start);
        start = end + 1;
    }
    return items;
}

std::wstring quoted_list(const std::vector<std::wstring>& items) {
    std::wstring text;
    for (const std::wstring& item : items) {
        if (!text.empty())
            text += L", ";
        text += L'"';
        text += item;
        text += L'"';
    }
    return text;
}

std::optional<WholeNumber> whole_number_from_ascii(const std::vector<std::uint8_t>& bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    for (std::uint8_t byte : bytes) {
        if (byte >= 0x80)
            return std::nullopt;
        text += static_cast<wchar_t>(byte);
    }
    return parse_signed_whole_number(text);
}

std::wstring move_to_text(RegData&& data) {
    if (auto* text = std::get_if<std::wstring>(&data))
        return std::move(*text);
    return reg_data_to_text(data);
}

} // namespace

HKEY root_key_handle(RegistryRoot root, const ComputerRoots& roots) {
    switch (root) {
    case RegistryRoot::LocalMachine:
        return roots.local_machine;
    case RegistryRoot::Users:
        return roots.users;
    case RegistryRoot::CurrentUser:
    case RegistryRoot::ClassesRoot:
    case RegistryRoot::CurrentConfig:
        break;
    }
    if (!roots.this_computer)
        throw AppError(L"Only HKEY_LOCAL_MACHINE and HKEY_USERS can be reached on another "
                       L"computer.");
    switch (root) {
    case RegistryRoot::CurrentUser:
        return HKEY_CURRENT_USER;
    case RegistryRoot::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    case RegistryRoot::CurrentConfig:
        return HKEY_CURRENT_CONFIG;
    case RegistryRoot::LocalMachine:
    case RegistryRoot::Users:
        break;
    }
    throw AppError(L"Unknown registry root.");
}

std::wstring reg_data_to_text(const RegData& data) {
    if (auto* dword = std::get_if<std::uint32_t>(&data))
        return std::to_wstring(*dword);
    if (auto* qword = std::get_if<std::uint64_t>(&data))
        return std::to_wstring(*qword);
    if (auto* text = std::get_if<std::wstring>(&data))
        return *text;
    if (auto* items = std::get_if<std::vector<std::wstring>>(&data))
        return quoted_list(*items);
    return hex_bytes(std::get<std::vector<std::uint8_t>>(data));
}

std::optional<WholeNumber> reg_data_to_whole_number(const RegData& data) {
    if (auto* dword = std::get_if<std::uint32_t>(&data))
        return WholeNumber::from_unsigned(*dword);
    if (auto* qword = std::get_if<std::uint64_t>(&data))
        return WholeNumber::from_unsigned(*qword);
    if (auto* text = std::get_if<std::wstring>(&data))
        return parse_signed_whole_number(*text);
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&data))
        return whole_number_from_ascii(*bytes);
    return std::nullopt;
}

RegData decode_reg_data(DWORD type, const std::uint8_t* bytes, size_t size) {
    switch (type) {
    case REG_DWORD:
        if (size == 4)
            return little_endian_32(bytes);
        break;
    case REG_QWORD:
        if (size == 8)
            return little_endian_64(bytes);
        break;
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_LINK:
        return text_up_to_nul(bytes, size);
    case REG_MULTI_SZ:
        return text_list(bytes, size);
    default:
        break;
    }
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

unique_hkey open_registry_key(HKEY parent, std::wstring_view subkey, REGSAM access) {
    const TerminatedName name(subkey);
    HKEY key = nullptr;
    const LONG status = RegOpenKeyExW(parent, name.c_str(), 0, access | KEY_64, &key);
    if (status != ERROR_SUCCESS)
        throw_system_error(status);
    return unique_hkey(key);
}

std::vector<std::wstring> subkey_names(HKEY key, const std::wstring& context) {
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256] = {}; // registry key names are at most 255 characters
        DWORD length = static_cast<DWORD>(std::size(name));
        const LONG status =
            RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            return names;
        if (status != ERROR_SUCCESS)
            throw_system_error(static_cast<DWORD>(status), context);
        names.emplace_back(name, length);
    }
}

std::optional<unique_hkey> open_registry_key_if_present(HKEY parent, std::wstring_view subkey,
                                                        REGSAM access) {
    const TerminatedName name(subkey);
    HKEY key = nullptr;
    const LONG status = RegOpenKeyExW(parent, name.c_str(), 0, access | KEY_64, &key);
    if (status == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    if (status != ERROR_SUCCESS)
        throw_system_error(status);
    return unique_hkey(key);
}

// A scan meets missing values by the thousand (ObjectName of a driver, Description of a
// bare key), and an exception with its message for each cost about 45 us
// under Wine, doubling a full scan of 5,000 keys (search_repeat_bench).
std::optional<RegValue> query_registry_value_if_present(HKEY key, std::wstring_view value_name) {
    const TerminatedName name(value_name);
    alignas(8) std::uint8_t inline_buffer[INLINE_VALUE_BYTES];
    std::vector<std::uint8_t> large_buffer;
    std::uint8_t* buffer = inline_buffer;
    DWORD size = INLINE_VALUE_BYTES;
    DWORD type = REG_NONE;
    LONG status = RegQueryValueExW(key, name.c_str(), nullptr, &type, buffer, &size);
    // The value may grow between calls; ask again until the buffer holds it.
    while (status == ERROR_MORE_DATA) {
        large_buffer.resize(size);
        buffer = large_buffer.data();
        status = RegQueryValueExW(key, name.c_str(), nullptr, &type, buffer, &size);
    }
    if (status == ERROR_FILE_NOT_FOUND)
        return std::nullopt; // RegQueryValueExW: "If the lpValueName registry value does not
                             // exist, the function returns ERROR_FILE_NOT_FOUND" (Microsoft
                             // Learn, "RegQueryValueExW function")
    if (status != ERROR_SUCCESS)
        throw_system_error(status);
    return RegValue{decode_reg_data(type, buffer, size), type};
}

RegValue query_registry_value(HKEY key, std::wstring_view value_name) {
    if (std::optional<RegValue> value = query_registry_value_if_present(key, value_name))
        return std::move(*value);
    throw_system_error(ERROR_FILE_NOT_FOUND);
}

RegValue read_reg_value(std::wstring_view path_text, std::wstring_view value_name, PathEnds ends) {
    const RegistryLocation location = normalize_registry_path(path_text, ends);
    const unique_hkey key =
        open_registry_key(root_key_handle(location.root), location.subkey, KEY_QUERY_VALUE);
    return query_registry_value(key.get(), value_name);
}

void set_dword_value(std::wstring_view path_text, std::wstring_view value_name,
                     const WholeNumber& value_data, PathEnds ends) {
    const RegistryLocation location = normalize_registry_path(path_text, ends);
    const unique_hkey key = open_registry_key(root_key_handle(location.root), location.subkey,
                                              KEY_SET_VALUE | KEY_QUERY_VALUE);
    const std::optional<std::uint32_t> dword = value_data.to_dword();
    if (!dword)
        throw ValidationError(L"The value " + value_data.to_text() +
                              L" does not fit in a DWORD (0 to 4294967295). Nothing was written.");
    const std::array<BYTE, 4> bytes = {static_cast<BYTE>(*dword), static_cast<BYTE>(*dword >> 8),
                                       static_cast<BYTE>(*dword >> 16),
                                       static_cast<BYTE>(*dword >> 24)};
    const std::wstring name(value_name);
    const LONG status = RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, bytes.data(),
                                       static_cast<DWORD>(bytes.size()));
    if (status != ERROR_SUCCESS)
        throw_system_error(status);
}

std::wstring query_value_safe(HKEY key, std::wstring_view value_name,
                              const std::wstring& default_value) {
    try {
        std::optional<RegValue> value = query_registry_value_if_present(key, value_name);
        return value ? move_to_text(std::move(value->data)) : default_value;
    } catch (const AppError&) {
        // Missing or unreadable: the caller's default stands for it.
        return default_value;
    }
}

std::optional<WholeNumber> query_dword_safe(HKEY key, std::wstring_view value_name,
                                            const std::optional<WholeNumber>& default_value) {
    try {
        // Data that spells no number gives the default as well, and so does
        // a big-endian DWORD, which Windows never reads as a start type.
        const std::optional<RegValue> value = query_registry_value_if_present(key, value_name);
        if (!value || value->type == REG_DWORD_BIG_ENDIAN)
            return default_value;
        std::optional<WholeNumber> number = reg_data_to_whole_number(value->data);
        return number ? number : default_value;
    } catch (const AppError&) {
        // Missing or unreadable: the caller's default stands for it.
        return default_value;
    }
}
