// One service's properties read from the prefix's registry and Service
// Control Manager by the real computer: every fact of a seeded key, both ways
// of dependencies, and the manager's state and process id of a running service.
#include "support/registered_service.h"
#include "support/service_story.h"
#include "system/local_computer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

LocalComputer this_computer() {
    return LocalComputer(LocalComputerHooks{[] { return true; }, {}});
}

TEST(ServiceDetailsOfLocalComputer, ReadsEveryFactOfTheKeyAndWhatDependsOnIt) {
    const ServiceStory story;
    LocalComputer computer = this_computer();
    const std::optional<ServiceDetails> details = computer.service_details(ServiceStory::MAIN);
    ASSERT_TRUE(details.has_value());
    EXPECT_EQ(details->key_name, ServiceStory::MAIN);
    EXPECT_EQ(details->display_name, ServiceStory::DISPLAY);
    EXPECT_EQ(details->description, ServiceStory::DESCRIPTION);
    EXPECT_EQ(details->image_path, ServiceStory::IMAGE); // as stored, not expanded
    EXPECT_EQ(details->object_name, ServiceStory::ACCOUNT);
    EXPECT_EQ(details->start, 2u);
    EXPECT_TRUE(details->delayed);
    EXPECT_FALSE(details->triggers);
    EXPECT_EQ(details->type, ServiceStory::TYPE);
    EXPECT_EQ(per_user_kind(*details->type), PerUserKind::template_service);
    EXPECT_EQ(details->group, ServiceStory::GROUP);
    EXPECT_EQ(details->depends_on_services, std::vector<std::wstring>{ServiceStory::BASE});
    const std::vector<GroupMembers> groups = {{ServiceStory::BASE_GROUP, {ServiceStory::BASE}}};
    EXPECT_EQ(details->depends_on_groups, groups);
    EXPECT_EQ(details->dependents, std::vector<std::wstring>{ServiceStory::SIBLING});
    EXPECT_EQ(details->dependents_through_group, std::vector<std::wstring>{ServiceStory::BY_GROUP});
    ASSERT_TRUE(details->recovery.has_value());
    const RecoveryActions recovery{ServiceStory::RESET_SECONDS, {{1, 60000}, {1, 120000}, {0, 0}}};
    EXPECT_EQ(*details->recovery, recovery);
    EXPECT_EQ(details->failure_command, ServiceStory::COMMAND);
    EXPECT_EQ(details->sid_type, 3u);
    EXPECT_EQ(details->required_privileges, ServiceStory::PRIVILEGES);
    EXPECT_EQ(details->launch_protected, 0u);
    // Made by hand in the registry, the manager does not know it.
    EXPECT_FALSE(details->state.has_value());
    EXPECT_FALSE(details->process_id.has_value());
}

TEST(ServiceDetailsOfLocalComputer, NothingForAServiceWithoutAKey) {
    LocalComputer computer = this_computer();
    for (const std::wstring& name :
         {std::wstring(L"DorvanelNoSuchService"), std::wstring(L""),
          std::wstring(L"Spooler\\Security"), std::wstring(L"..\\Control")})
        EXPECT_FALSE(computer.service_details(name).has_value()) << testing::PrintToString(name);
}

// The manager's answer: its state and the process the service runs in.
TEST(ServiceDetailsOfLocalComputer, ARunningServiceHasItsStateAndProcessId) {
    const std::wstring name = L"DorvanelStoryRunning";
    RegisteredService registered(name);
    ASSERT_TRUE(registered.start());
    ASSERT_TRUE(registered.wait_for_state(SERVICE_RUNNING));
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceW(manager, name.c_str(), SERVICE_QUERY_STATUS);
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    ASSERT_TRUE(QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO,
                                     reinterpret_cast<BYTE*>(&status), sizeof(status), &needed));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    ASSERT_NE(status.dwProcessId, 0u);

    LocalComputer computer = this_computer();
    const std::optional<ServiceDetails> details = computer.service_details(name);
    ASSERT_TRUE(details.has_value());
    EXPECT_EQ(details->state, ServiceState::running);
    EXPECT_EQ(details->process_id, status.dwProcessId);
    EXPECT_EQ(details->display_name, name + L" display");
    EXPECT_EQ(details->start, 3u);
}

} // namespace
