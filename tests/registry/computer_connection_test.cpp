// Connecting to a computer by name: under Wine the prefix's own name answers
// through the remote calls, and a name no computer has fails with one message.
#include "system/backup_export.h"
#include "system/computer_connection.h"
#include "system/current_start_types.h"
#include "system/service_control.h"
#include "support/registry_fixture.h"

#include "registry_data/errors.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::wstring this_computer_name() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = static_cast<DWORD>(std::size(name));
    EXPECT_TRUE(GetComputerNameW(name, &length));
    return std::wstring(name, length);
}

TEST(ComputerConnection, OwnNameReadsTheSameServicesThroughTheConnection) {
    const TestKey service = TestKey::service(L"ZzConnected");
    service.set_dword(L"Start", 4);
    service.set_dword(L"DelayedAutostart", 0);
    const ComputerConnection connection(L"\\\\" + this_computer_name());
    EXPECT_EQ(connection.name(), this_computer_name());
    EXPECT_FALSE(connection.roots().this_computer);
    EXPECT_EQ(read_named_start_types({L"ZzConnected"}, connection.roots()),
              (std::vector<CurrentStartType>{{L"ZzConnected", 4u, 0u}}));
    EXPECT_FALSE(query_all_service_states(connection.roots()).empty());
}

TEST(ComputerConnection, UnknownNameFailsWithOneMessage) {
    try {
        const ComputerConnection connection(L"nonexistent-host-zz");
        FAIL() << "connected to a computer that does not exist";
    } catch (const AppError& error) {
        const std::wstring& text = error.message();
        EXPECT_EQ(text.rfind(L"Could not reach the registry of nonexistent-host-zz.", 0), 0u)
            << text;
        EXPECT_NE(text.find(L"Error 53"), std::wstring::npos) << text;
        EXPECT_NE(text.find(L"Check the name"), std::wstring::npos) << text;
    }
}

TEST(ComputerConnection, AnEmptyNameIsRefusedBeforeAnyCall) {
    EXPECT_THROW(ComputerConnection connection(L" \\\\ "), ValidationError);
}

} // namespace

namespace {

std::string file_bytes(const std::wstring& path) {
    return read_whole_file(path);
}

// A fresh folder under the temporary folder, removed with what it holds.
class ScratchFolder {
  public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() /
                (L"dorvanel connected " + std::to_wstring(GetCurrentProcessId()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored; // a file still open stays behind in the temporary folder
        std::filesystem::remove_all(path_, ignored);
    }
    std::wstring path() const { return path_.wstring(); }

  private:
    std::filesystem::path path_;
};

// A backup written through the connection is the file the reg tool exports
// for the same key, byte for byte: values of every type, a subkey and its own.
TEST(ComputerConnection, BackupWrittenThroughItEqualsTheRegToolsExport) {
    const TestKey service = TestKey::service(L"ZzConnectedBackup");
    service.set_dword(L"Start", 3);
    service.set_text(L"DisplayName", L"Zz \u00DF\u212A backup");
    service.set_text(L"ImagePath", L"%SystemRoot%\\zz.exe", REG_EXPAND_SZ);
    service.set_multi_text(L"DependOnService", {L"RpcSs", L"Tcpip"});
    service.set_qword(L"Big", 0x0102030405060708ull);
    service.set_raw(L"Blob", REG_BINARY, std::vector<std::uint8_t>(40, 0xAB));
    const TestKey parameters(HKEY_LOCAL_MACHINE, service.subkey() + L"\\Parameters");
    parameters.set_text(L"", L"default value");
    const TestKey deeper(HKEY_LOCAL_MACHINE, service.subkey() + L"\\Parameters\\Deeper");
    deeper.set_dword(L"Level", 2);
    const TestKey other(HKEY_LOCAL_MACHINE, service.subkey() + L"\\Alpha");

    const ScratchFolder scratch;
    const std::wstring folder = scratch.path();
    const ComputerConnection connection(this_computer_name());
    const std::wstring written = write_key_backup(service.path(), std::wstring_view(L"Start"),
                                                  PathEnds::exact, folder, connection.roots());
    const std::wstring exported = export_registry_backup(
        service.path(), std::wstring_view(L"Start"), {}, PathEnds::exact, folder + L"\\exported");
    EXPECT_EQ(file_bytes(written), file_bytes(exported));
}

} // namespace
