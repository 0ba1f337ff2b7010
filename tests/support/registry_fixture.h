// Registry keys created by a test and removed again when it ends, written with
// the plain registry API so that tests do not depend on the code under test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TestKey {
  public:
    // Creates root\subkey (and missing parents); removes the whole tree at destruction.
    TestKey(HKEY root, std::wstring subkey);
    ~TestKey();
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    // A fresh key under HKEY_CURRENT_USER\Software\DorvanelTests.
    static TestKey under_current_user(const std::wstring& name);
    // A service key under HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services.
    static TestKey service(const std::wstring& name);

    HKEY handle() const { return key_; }
    const std::wstring& subkey() const { return subkey_; }
    // Full path with the long root name, as a user would type it.
    std::wstring path() const;

    void set_dword(const std::wstring& name, DWORD value) const;
    void set_qword(const std::wstring& name, std::uint64_t value) const;
    void set_text(const std::wstring& name, const std::wstring& text, DWORD type = REG_SZ) const;
    void set_multi_text(const std::wstring& name, const std::vector<std::wstring>& items) const;
    void set_raw(const std::wstring& name, DWORD type,
                 const std::vector<std::uint8_t>& bytes) const;
    bool has_value(const std::wstring& name) const;
    // Raw bytes and type of a value; fails the test when missing.
    std::vector<std::uint8_t> raw_value(const std::wstring& name, DWORD* type = nullptr) const;
    DWORD dword_value(const std::wstring& name) const;

  private:
    HKEY root_;
    std::wstring subkey_;
    HKEY key_ = nullptr;
};

bool registry_key_exists(HKEY root, const std::wstring& subkey);
std::wstring root_long_name(HKEY root);

// An empty folder of this name in the temporary folder (what an earlier run
// left there is removed first).
std::filesystem::path empty_temporary_folder(const std::wstring& name);
