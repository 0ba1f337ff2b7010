#include "windows10/windows10_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

std::filesystem::path fixture_file() {
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    return std::filesystem::path(module).parent_path() / L"win10-services.reg";
}

const std::string SECTION_START = "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

void read_tree_into(HKEY key, const std::wstring& prefix, KeyTree& tree) {
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD name_size = static_cast<DWORD>(std::size(name));
        DWORD type = 0;
        DWORD size = 0;
        LONG status = RegEnumValueW(key, index, name, &name_size, nullptr, &type, nullptr, &size);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(status, ERROR_SUCCESS);
        RawValue value{type, std::vector<std::uint8_t>(size)};
        name_size = static_cast<DWORD>(std::size(name));
        ASSERT_EQ(
            RegEnumValueW(key, index, name, &name_size, nullptr, &type, value.bytes.data(), &size),
            ERROR_SUCCESS);
        value.bytes.resize(size);
        tree[prefix + L"\\" + name] = value;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD name_size = static_cast<DWORD>(std::size(name));
        LONG status =
            RegEnumKeyExW(key, index, name, &name_size, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(status, ERROR_SUCCESS);
        HKEY child = nullptr;
        ASSERT_EQ(RegOpenKeyExW(key, name, 0, KEY_READ | KEY_WOW64_64KEY, &child), ERROR_SUCCESS);
        read_tree_into(child, prefix + L"\\" + name, tree);
        RegCloseKey(child);
    }
}

std::vector<std::wstring> registry_service_names() {
    std::vector<std::wstring> names;
    HKEY services = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SERVICES_SUBKEY.c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                      &services) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD size = static_cast<DWORD>(std::size(name));
        if (RegEnumKeyExW(services, index, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    RegCloseKey(services);
    return names;
}

} // namespace

std::vector<std::wstring> fixture_services() {
    std::ifstream file(fixture_file());
    EXPECT_TRUE(file.good()) << "no fixture beside the test program";
    std::vector<std::wstring> services;
    for (std::string line; std::getline(file, line);) {
        if (!line.starts_with(SECTION_START) || !line.ends_with("]"))
            continue;
        const std::string name =
            line.substr(SECTION_START.size(), line.size() - SECTION_START.size() - 1);
        if (name.find('\\') == std::string::npos)
            services.emplace_back(name.begin(), name.end()); // the fixture's names are ASCII
    }
    // A key that Wine's prefix had already keeps Wine's spelling (Eventlog,
    // MSIServer): the registry's names are compared without letter case.
    const std::vector<std::wstring> keys = registry_service_names();
    for (std::wstring& service : services)
        for (const std::wstring& key : keys)
            if (CompareStringOrdinal(key.c_str(), -1, service.c_str(), -1, TRUE) == CSTR_EQUAL)
                service = key;
    return services;
}

KeyTree read_key_tree(const std::wstring& subkey) {
    KeyTree tree;
    HKEY key = nullptr;
    EXPECT_EQ(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key),
        ERROR_SUCCESS)
        << "no key " << testing::PrintToString(subkey);
    if (key) {
        read_tree_into(key, L"", tree);
        RegCloseKey(key);
    }
    return tree;
}

std::optional<std::wstring> stored_text(const std::wstring& service, const std::wstring& value) {
    const std::wstring subkey = SERVICES_SUBKEY + L"\\" + service;
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, subkey.c_str(), value.c_str(),
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND | RRF_SUBKEY_WOW6464KEY,
                     nullptr, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_LOCAL_MACHINE, subkey.c_str(), value.c_str(),
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND | RRF_SUBKEY_WOW6464KEY,
                     nullptr, text.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

std::vector<std::wstring> stored_multi_text(const std::wstring& service,
                                            const std::wstring& value) {
    const KeyTree tree = read_key_tree(SERVICES_SUBKEY + L"\\" + service);
    auto found = tree.find(L"\\" + value);
    std::vector<std::wstring> items;
    if (found == tree.end() || found->second.type != REG_MULTI_SZ)
        return items;
    const auto& bytes = found->second.bytes;
    std::wstring item;
    for (size_t index = 0; index + 1 < bytes.size(); index += 2) {
        const wchar_t c = static_cast<wchar_t>(bytes[index] | (bytes[index + 1] << 8));
        if (c != L'\0') {
            item += c;
        } else if (!item.empty()) {
            items.push_back(item);
            item.clear();
        }
    }
    return items;
}

std::optional<DWORD> stored_dword(const std::wstring& service, const std::wstring& value) {
    DWORD data = 0;
    DWORD size = sizeof(data);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, (SERVICES_SUBKEY + L"\\" + service).c_str(), value.c_str(),
                     RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY, nullptr, &data,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

void set_start_value(const std::wstring& service, DWORD start) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, (SERVICES_SUBKEY + L"\\" + service).c_str(),
                              L"Start", REG_DWORD, &start, sizeof(start)),
              ERROR_SUCCESS);
}

std::wstring file_text_utf16(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    std::wstring text;
    for (size_t index = 2; index + 1 < bytes.size(); index += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[index]) |
                                     (static_cast<unsigned char>(bytes[index + 1]) << 8));
    return text;
}
