// A service key with every fact its properties show, and the keys around it
// that it depends on and that depend on it; removed again at the end. Written
// with the plain registry API (registry_fixture), so that what the program
// reads can be compared with what was written.
#pragma once

#include "support/registry_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

struct ServiceStory {
    static inline const std::wstring MAIN = L"DorvanelStoryMain";
    static inline const std::wstring BASE = L"DorvanelStoryBase"; // MAIN depends on it
    static inline const std::wstring SIBLING =
        L"DorvanelStorySibling"; // in MAIN's group, depends on MAIN
    static inline const std::wstring BY_GROUP = L"DorvanelStoryByGroup"; // depends on MAIN's group
    static inline const std::wstring GROUP = L"DorvanelStoryGroup";      // MAIN's and SIBLING's
    static inline const std::wstring BASE_GROUP =
        L"DorvanelStoryBaseGroup"; // BASE's; MAIN depends on it
    static inline const std::wstring DISPLAY = L"Dorvanel Story Service";
    static inline const std::wstring DESCRIPTION = L"Tells the whole story of a service";
    static inline const std::wstring IMAGE = L"%SystemRoot%\\system32\\svchost.exe -k story";
    static inline const std::wstring ACCOUNT = L"NT AUTHORITY\\LocalService";
    static inline const std::wstring COMMAND = L"C:\\tools\\notify.exe /story";
    static inline const std::vector<std::wstring> PRIVILEGES = {L"SeChangeNotifyPrivilege",
                                                                L"SeImpersonatePrivilege"};
    static constexpr std::uint32_t TYPE = 0x50; // own process, per-user template
    static constexpr std::uint32_t RESET_SECONDS = 86400;
    // Restart after a minute, then after two, then nothing.
    static constexpr std::uint32_t ACTIONS[3][2] = {{1, 60000}, {1, 120000}, {0, 0}};

    ServiceStory();

    TestKey main;
    TestKey base;
    TestKey sibling;
    TestKey by_group;
};
