// Windows' names on a computer reached by name come from that computer's
// Service Control Manager, not from this computer's files. Under Wine the
// prefix's own name answers through the remote calls; the service's key then
// points at a stand-in DLL here, while its manager holds other texts, so the
// two ways of resolving give different answers.
#include "system/remote_computer.h"

#include "support/registered_service.h"
#include "support/registry_fixture.h"
#include "support/windows_texts.h"

#include <gtest/gtest.h>

namespace {

std::wstring own_name() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = static_cast<DWORD>(std::size(name));
    EXPECT_TRUE(GetComputerNameW(name, &length));
    return std::wstring(name, length);
}

void describe_in_manager(const std::wstring& service, std::wstring text) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE handle = OpenServiceW(manager, service.c_str(), SERVICE_CHANGE_CONFIG);
    SERVICE_DESCRIPTIONW description{text.data()};
    EXPECT_TRUE(handle && ChangeServiceConfig2W(handle, SERVICE_CONFIG_DESCRIPTION, &description));
    if (handle)
        CloseServiceHandle(handle);
    CloseServiceHandle(manager);
}

TEST(WindowsNamesElsewhere, AnotherComputersManagerNamesItsServices) {
    install_text_dll(TextDll::regsvc, L"regsvc.dll");
    const std::wstring name = L"DvnNamesRemote";
    RegisteredService service(name); // the manager's display name: "DvnNamesRemote display"
    describe_in_manager(name, L"Described by its manager");
    // Written straight into the key: the manager keeps its own texts.
    TestKey key(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\" + name);
    key.set_text(L"DisplayName", L"@regsvc.dll,-1");
    key.set_text(L"Description", L"@regsvc.dll,-2");
    const std::vector<StoredNames> stored = {
        {name, L"@regsvc.dll,-1", L"@regsvc.dll,-2"},
        {L"DvnNamesNoSuchService", L"@regsvc.dll,-1;v2", L"plain words"},
    };

    RemoteComputer remote(own_name(), LocalComputerHooks{});
    const std::vector<WindowsNames> there = remote.windows_names(stored, true);
    ASSERT_EQ(there.size(), 2u);
    EXPECT_EQ(there[0], (WindowsNames{name + L" display", L"Described by its manager"}));
    // A service its manager does not know keeps its stored texts.
    EXPECT_EQ(there[1], (WindowsNames{L"@regsvc.dll,-1;v2", L"plain words"}));

    LocalComputer here(LocalComputerHooks{});
    EXPECT_EQ(here.windows_names(stored, true)[0].display, L"Remote Registry")
        << "this computer resolves the key's reference from its own files";
}

} // namespace
