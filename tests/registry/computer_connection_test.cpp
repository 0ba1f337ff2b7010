// Connecting to a computer by name: under Wine the prefix's own name answers
// through the remote calls, and a name no computer has fails with one message.
#include "system/computer_connection.h"
#include "system/current_start_types.h"
#include "system/service_control.h"
#include "support/registry_fixture.h"

#include "registry_data/errors.h"

#include <gtest/gtest.h>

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
