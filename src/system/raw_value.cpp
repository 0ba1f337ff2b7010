#include "system/raw_value.h"
#include "system/computer_roots.h"

#include "registry_data/errors.h"
#include "system/registry_access.h"
#include "system/system_error.h"

namespace {

unique_hkey open_location(std::wstring_view path_text, PathEnds ends, REGSAM access,
                          const ComputerRoots& roots) {
    const RegistryLocation location = normalize_registry_path(path_text, ends);
    return open_registry_key(root_key_handle(location.root, roots), location.subkey, access);
}

// A value that changes size between the size query and the read is read again.
std::optional<StoredValue> query_raw(HKEY key, std::wstring_view name) {
    const std::wstring value_name(name);
    for (;;) {
        DWORD type = REG_NONE;
        DWORD size = 0;
        LONG status = RegQueryValueExW(key, value_name.c_str(), nullptr, &type, nullptr, &size);
        if (status == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        if (status != ERROR_SUCCESS)
            throw_system_error(status);
        StoredValue value{type, std::vector<std::uint8_t>(size)};
        status =
            RegQueryValueExW(key, value_name.c_str(), nullptr, &type, value.bytes.data(), &size);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        if (status != ERROR_SUCCESS)
            throw_system_error(status);
        value.type = type;
        value.bytes.resize(size);
        return value;
    }
}

// Sets the value to exactly these bytes. RegSetValueExW was seen under Wine
// to store a REG_MULTI_SZ of 6 bytes without its final NUL as 8 bytes when
// the memory just past the data held a NUL unit: it counts in a terminator
// the caller seemed to leave out. The data is passed with a non-NUL guard
// after it, so the count given is the count stored.
LONG set_value_exactly(HKEY key, const std::wstring& name, const StoredValue& value) {
    if (value.bytes.empty())
        return RegSetValueExW(key, name.c_str(), 0, value.type, nullptr, 0);
    std::vector<std::uint8_t> guarded(value.bytes);
    guarded.insert(guarded.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    return RegSetValueExW(key, name.c_str(), 0, value.type, guarded.data(),
                          static_cast<DWORD>(value.bytes.size()));
}

} // namespace

std::optional<StoredValue> read_raw_value(std::wstring_view path_text, std::wstring_view value_name,
                                          PathEnds ends, const ComputerRoots& roots) {
    const unique_hkey key = open_location(path_text, ends, KEY_QUERY_VALUE, roots);
    return query_raw(key.get(), value_name);
}

void write_raw_value(std::wstring_view path_text, std::wstring_view value_name,
                     const StoredValue& value, PathEnds ends, const ComputerRoots& roots) {
    const unique_hkey key = open_location(path_text, ends, KEY_SET_VALUE, roots);
    const std::wstring name(value_name);
    LONG status = set_value_exactly(key.get(), name, value);
    if (status != ERROR_SUCCESS)
        throw_system_error(status);
}

void delete_registry_value(std::wstring_view path_text, std::wstring_view value_name, PathEnds ends,
                           const ComputerRoots& roots) {
    const unique_hkey key = open_location(path_text, ends, KEY_SET_VALUE, roots);
    const std::wstring name(value_name);
    LONG status = RegDeleteValueW(key.get(), name.c_str());
    if (status != ERROR_SUCCESS)
        throw_system_error(status);
}

std::vector<NamedRawValue> read_all_raw_values(std::wstring_view path_text, PathEnds ends,
                                               const ComputerRoots& roots) {
    unique_hkey key;
    try {
        key = open_location(path_text, ends, KEY_QUERY_VALUE, roots);
    } catch (const SystemError& error) {
        if (error.code() == ERROR_FILE_NOT_FOUND)
            return {};
        throw;
    }
    std::vector<NamedRawValue> values;
    for (DWORD index = 0;; ++index) {
        // Value names are at most 16,383 characters.
        std::wstring name(16384, L'\0');
        DWORD name_size = static_cast<DWORD>(name.size());
        LONG status = RegEnumValueW(key.get(), index, name.data(), &name_size, nullptr, nullptr,
                                    nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS)
            throw_system_error(status);
        name.resize(name_size);
        if (std::optional<StoredValue> value = query_raw(key.get(), name))
            values.push_back({name, std::move(*value)});
    }
    return values;
}

bool key_exists_at(std::wstring_view path_text, PathEnds ends, const ComputerRoots& roots) {
    try {
        open_location(path_text, ends, KEY_QUERY_VALUE, roots);
        return true;
    } catch (const AppError&) {
        // No such path or key, or one that cannot be opened: either way there
        // is no key to read or restore into.
        return false;
    }
}

void import_values(std::wstring_view path_text, const std::vector<ImportedValue>& values,
                   const ComputerRoots& roots) {
    const RegistryLocation location = normalize_registry_path(path_text, PathEnds::exact);
    HKEY created = nullptr;
    const LONG opened =
        RegCreateKeyExW(root_key_handle(location.root, roots), location.subkey.c_str(), 0, nullptr,
                        0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &created, nullptr);
    if (opened != ERROR_SUCCESS)
        throw_system_error(opened);
    const unique_hkey key(created);
    for (const ImportedValue& value : values) {
        LONG status = ERROR_SUCCESS;
        if (value.value) {
            status = set_value_exactly(key.get(), value.name, *value.value);
        } else {
            status = RegDeleteValueW(key.get(), value.name.c_str());
            if (status == ERROR_FILE_NOT_FOUND)
                status = ERROR_SUCCESS; // already as the import wants it
        }
        if (status != ERROR_SUCCESS)
            throw_system_error(status);
    }
}
