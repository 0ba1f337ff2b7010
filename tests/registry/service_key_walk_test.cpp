// The one walk of the services key: a key removed while the walk's callers
// read the others is left out, and no other key loses its place to it.
#include "system/computer_roots.h"
#include "system/service_key_walk.h"
#include "handles/scope_exit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::wstring SERVICES_KEY = L"SYSTEM\\CurrentControlSet\\Services";

// A service key made and closed again at once: a key still open somewhere is
// kept in its parent's enumeration after its removal, under Wine.
void make_service_key(const std::wstring& name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (SERVICES_KEY + L"\\" + name).c_str(), 0, nullptr,
                              0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

LONG remove_service_key(const std::wstring& name) {
    return RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (SERVICES_KEY + L"\\" + name).c_str(),
                           KEY_WOW64_64KEY, 0);
}

std::vector<std::wstring> names_of(const std::vector<EnumeratedServiceKey>& keys) {
    std::vector<std::wstring> names;
    for (const EnumeratedServiceKey& key : keys)
        names.push_back(key.name);
    return names;
}

} // namespace

TEST(ServiceKeyWalk, KeyRemovedBeforeItsOpenIsLeftOutAndEveryLaterKeyIsVisited) {
    const std::vector<std::wstring> made = {L"DorvanelWalk1", L"DorvanelWalk2", L"DorvanelWalk3",
                                            L"DorvanelWalk4"};
    const scope_exit remove_made([&] {
        for (const std::wstring& name : made)
            remove_service_key(name);
    });
    for (const std::wstring& name : made)
        make_service_key(name);
    const unique_hkey services = open_services_key(local_roots(), KEY_READ);
    std::vector<std::wstring> expected = names_of(walk_service_keys(services.get()));
    ASSERT_NE(std::find(expected.begin(), expected.end(), L"DorvanelWalk3"), expected.end());
    std::erase(expected, L"DorvanelWalk3");

    std::vector<std::wstring> visited;
    for_each_service_key(local_roots(), [&](const std::wstring& service, HKEY) {
        visited.push_back(service);
        // One key visited already and one not yet opened: neither may cost
        // DorvanelWalk4 its place.
        if (service == L"DorvanelWalk2") {
            ASSERT_EQ(remove_service_key(L"DorvanelWalk1"), ERROR_SUCCESS);
            ASSERT_EQ(remove_service_key(L"DorvanelWalk3"), ERROR_SUCCESS);
        }
    });
    EXPECT_EQ(visited, expected);
    EXPECT_FALSE(open_walked_key(services.get(), L"DorvanelWalk3", KEY_QUERY_VALUE));
    EXPECT_TRUE(open_walked_key(services.get(), L"DorvanelWalk4", KEY_QUERY_VALUE));
}
