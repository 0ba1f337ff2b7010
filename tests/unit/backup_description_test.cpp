#include "core/backup_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string utf16le(std::wstring_view text) {
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

const std::wstring HEADER = L"Windows Registry Editor Version 5.00\r\n\r\n";
const std::wstring SERVICES = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

TEST(BackupDescription, SaysWhatAnyFileHolds) {
    struct Case {
        const char* what;
        std::string bytes;
        std::wstring holds;
        std::optional<ServiceStartType> one_service;
        size_t start_types;
    };
    const std::vector<Case> cases = {
        {"a service key with its subkeys",
         utf16le(HEADER + L"[" + SERVICES + L"Svc]\r\n\"Start\"=dword:00000004\r\n\r\n[" +
                 SERVICES + L"Svc\\Parameters]\r\n\"X\"=\"y\"\r\n"),
         SERVICES + L"Svc", ServiceStartType{L"Svc", 4, std::nullopt}, 1},
        {"start types of several services",
         utf16le(HEADER + L"[" + SERVICES + L"A]\r\n\"Start\"=dword:00000002\r\n[" + SERVICES +
                 L"B]\r\n\"Start\"=dword:00000003\r\n"),
         L"start types of 2 services", std::nullopt, 2},
        {"one key outside the services key",
         utf16le(HEADER + L"[HKEY_CURRENT_USER\\Software\\X]\r\n\"A\"=dword:00000001\r\n"),
         L"HKEY_CURRENT_USER\\Software\\X", std::nullopt, 0},
        {"two keys without start types",
         utf16le(HEADER +
                 L"[HKEY_CURRENT_USER\\Software\\X]\r\n[HKEY_CURRENT_USER\\Software\\Y]\r\n"),
         L"2 registry keys", std::nullopt, 0},
        {"a service key deletion", utf16le(HEADER + L"[-" + SERVICES + L"Svc]\r\n"),
         L"deletion of 1 key", std::nullopt, 0},
        {"a header only", utf16le(HEADER), L"no registry key", std::nullopt, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const BackupContents contents = describe_backup_file(test.bytes);
        EXPECT_EQ(contents.holds, test.holds);
        EXPECT_EQ(contents.one_service, test.one_service);
        EXPECT_EQ(contents.start_types.size(), test.start_types);
    }
    // No byte-order mark: not a file the reg tool writes; said, not thrown.
    EXPECT_EQ(describe_backup_file("plain text").holds.substr(0, 13), L"not readable:");
}

TEST(BackupDescription, NamesTheStartType) {
    EXPECT_EQ(start_number_text(4), L"4 (Disabled)");
    EXPECT_EQ(start_number_text(7), L"7 (Unknown)");
}

} // namespace

// The History names a service by what the file knows of it.
TEST(BackupDescription, ServiceWordsPreferThePlainDisplayName) {
    struct Case {
        const char* what;
        std::wstring display_line; // the DisplayName line of the service key, if any
        std::wstring words;
    };
    const std::vector<Case> cases = {
        {"plain text", L"\"DisplayName\"=\"Print Spooler\"\r\n", L"Print Spooler"},
        {"a resource reference", L"\"DisplayName\"=\"@%SystemRoot%\\\\x.dll,-101\"\r\n", L"Svc"},
        {"not text", L"\"DisplayName\"=dword:00000001\r\n", L"Svc"},
        {"none", L"", L"Svc"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const BackupContents contents = describe_backup_file(
            utf16le(HEADER + L"[" + SERVICES + L"Svc]\r\n" + test.display_line +
                    L"\"Start\"=dword:00000004\r\n\r\n[" + SERVICES +
                    L"Svc\\Sub]\r\n\"DisplayName\"=\"Not this\"\r\n"));
        EXPECT_EQ(service_words(contents), test.words);
    }
    EXPECT_EQ(service_words(describe_backup_file(utf16le(HEADER))), L"");
}
