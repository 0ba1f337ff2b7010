#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

void check(LONG status, const char* what) {
    if (status != ERROR_SUCCESS)
        throw std::runtime_error(std::string(what) + " failed with " + std::to_string(status));
}

void set_raw_value(HKEY key, const std::wstring& name, DWORD type, const void* data, size_t size) {
    check(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                         static_cast<DWORD>(size)),
          "RegSetValueExW");
}

} // namespace

TestKey::TestKey(HKEY root, std::wstring subkey) : root_(root), subkey_(std::move(subkey)) {
    RegDeleteTreeW(root_, subkey_.c_str()); // leftovers of an interrupted run
    check(RegCreateKeyExW(root_, subkey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                          nullptr, &key_, nullptr),
          "RegCreateKeyExW");
}

TestKey::~TestKey() {
    RegCloseKey(key_);
    RegDeleteTreeW(root_, subkey_.c_str());
    RegDeleteKeyExW(root_, subkey_.c_str(), KEY_WOW64_64KEY, 0);
}

TestKey TestKey::under_current_user(const std::wstring& name) {
    return TestKey(HKEY_CURRENT_USER, L"Software\\DorvanelTests\\" + name);
}

TestKey TestKey::service(const std::wstring& name) {
    return TestKey(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\" + name);
}

std::wstring root_long_name(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE)
        return L"HKEY_LOCAL_MACHINE";
    if (root == HKEY_CURRENT_USER)
        return L"HKEY_CURRENT_USER";
    if (root == HKEY_CLASSES_ROOT)
        return L"HKEY_CLASSES_ROOT";
    if (root == HKEY_USERS)
        return L"HKEY_USERS";
    return L"HKEY_CURRENT_CONFIG";
}

std::wstring TestKey::path() const {
    return root_long_name(root_) + L"\\" + subkey_;
}

void TestKey::set_dword(const std::wstring& name, DWORD value) const {
    set_raw_value(key_, name, REG_DWORD, &value, sizeof(value));
}

void TestKey::set_qword(const std::wstring& name, std::uint64_t value) const {
    set_raw_value(key_, name, REG_QWORD, &value, sizeof(value));
}

void TestKey::set_text(const std::wstring& name, const std::wstring& text, DWORD type) const {
    set_raw_value(key_, name, type, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

void TestKey::set_multi_text(const std::wstring& name,
                             const std::vector<std::wstring>& items) const {
    std::wstring block;
    for (const auto& item : items) {
        block += item;
        block += L'\0';
    }
    block += L'\0';
    set_raw_value(key_, name, REG_MULTI_SZ, block.data(), block.size() * sizeof(wchar_t));
}

// A non-NUL guard after the data: Wine's RegSetValueExW counts in a string's
// terminator when the unit just past the data is NUL.
void TestKey::set_raw(const std::wstring& name, DWORD type,
                      const std::vector<std::uint8_t>& bytes) const {
    std::vector<std::uint8_t> guarded(bytes);
    guarded.insert(guarded.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    set_raw_value(key_, name, type, bytes.empty() ? nullptr : guarded.data(), bytes.size());
}

bool TestKey::has_value(const std::wstring& name) const {
    return RegQueryValueExW(key_, name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

std::vector<std::uint8_t> TestKey::raw_value(const std::wstring& name, DWORD* type) const {
    DWORD size = 0;
    DWORD value_type = 0;
    check(RegQueryValueExW(key_, name.c_str(), nullptr, &value_type, nullptr, &size),
          "RegQueryValueExW");
    std::vector<std::uint8_t> bytes(size);
    check(RegQueryValueExW(key_, name.c_str(), nullptr, &value_type, bytes.data(), &size),
          "RegQueryValueExW");
    bytes.resize(size);
    if (type)
        *type = value_type;
    return bytes;
}

DWORD TestKey::dword_value(const std::wstring& name) const {
    DWORD type = 0;
    auto bytes = raw_value(name, &type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    DWORD value = 0;
    if (bytes.size() == sizeof(value))
        memcpy(&value, bytes.data(), sizeof(value));
    return value;
}

bool registry_key_exists(HKEY root, const std::wstring& subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::filesystem::path empty_temporary_folder(const std::wstring& name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::filesystem::path folder = std::filesystem::path(temp) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
