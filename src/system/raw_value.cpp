#include "system/raw_value.h"
#include "system/computer_roots.h"

#include "registry_data/errors.h"
#include "system/registry_access.h"
#include "system/system_error.h"

#include <algorithm>

namespace {

unique_hkey open_location(std::wstring_view path_text, PathEnds ends, REGSAM access,
                          const ComputerRoots& roots) {
    const RegistryLocation location = normalize_registry_path(path_text, ends);
    return open_registry_key(root_key_handle(location.root, roots), location.subkey, access);
}

// Most values (a start type, a path, a description) fit this buffer, so one
// RegQueryValueExW call reads them: a batch reads each key's values several
// times, and every registry call is a round trip under Wine. A larger value
// gives ERROR_MORE_DATA and the size it needs (Microsoft Learn,
// "RegQueryValueExW function"), and is read again into a buffer of that size;
// a value that grew meanwhile is asked for once more.
constexpr DWORD FIRST_VALUE_BYTES = 1024;

} // namespace

std::optional<StoredValue> raw_value_of_open_key(HKEY key, std::wstring_view name) {
    const std::wstring value_name(name);
    std::vector<std::uint8_t> buffer(FIRST_VALUE_BYTES);
    for (;;) {
        DWORD type = REG_NONE;
        DWORD size = static_cast<DWORD>(buffer.size());
        const LONG status =
            RegQueryValueExW(key, value_name.c_str(), nullptr, &type, buffer.data(), &size);
        if (status == ERROR_MORE_DATA) {
            buffer.resize(std::max<size_t>(size, buffer.size() * 2));
            continue;
        }
        if (status == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        if (status != ERROR_SUCCESS)
            throw_system_error(status);
        buffer.resize(size);
        return StoredValue{type, std::move(buffer)};
    }
}

namespace {

// A value name is at most 16,383 characters (Microsoft Learn, "Registry
// Element Size Limits"). Most are far shorter: a walk starts with room for
// this many, so that each walk of a batch does not clear 32 KB first, and
// takes the longest only for a key that needs it.
constexpr size_t NAME_UNITS = 16384;
constexpr size_t FIRST_NAME_UNITS = 256;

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

// Every value of an open key with its name, type and data in one
// RegEnumValueW call each, which gives ERROR_MORE_DATA when the name or the
// data buffer is too small, with the size the data needs (Microsoft Learn,
// "RegEnumValueW function"): one round trip per value instead of three.
std::vector<NamedRawValue> raw_values_of_open_key(HKEY key) {
    std::vector<NamedRawValue> values;
    std::wstring name(FIRST_NAME_UNITS, L'\0');
    std::vector<std::uint8_t> data(FIRST_VALUE_BYTES);
    for (DWORD index = 0;;) {
        DWORD name_units = static_cast<DWORD>(name.size());
        DWORD type = REG_NONE;
        DWORD size = static_cast<DWORD>(data.size());
        const LONG status =
            RegEnumValueW(key, index, name.data(), &name_units, nullptr, &type, data.data(), &size);
        if (status == ERROR_NO_MORE_ITEMS)
            return values;
        if (status == ERROR_MORE_DATA) {
            // The same value again, with room for the longest name or more data.
            const bool name_grew = name.size() < NAME_UNITS;
            if (name_grew)
                name.resize(NAME_UNITS);
            if (!name_grew || size > data.size())
                data.resize(std::max<size_t>(size, data.size() * 2));
            continue;
        }
        if (status != ERROR_SUCCESS)
            throw_system_error(status);
        values.push_back(
            {std::wstring(name.data(), name_units),
             StoredValue{type, std::vector<std::uint8_t>(data.begin(), data.begin() + size)}});
        ++index;
    }
}

std::optional<StoredValue> read_raw_value(std::wstring_view path_text, std::wstring_view value_name,
                                          PathEnds ends, const ComputerRoots& roots) {
    const unique_hkey key = open_location(path_text, ends, KEY_QUERY_VALUE, roots);
    return raw_value_of_open_key(key.get(), value_name);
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
    return raw_values_of_open_key(key.get());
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
