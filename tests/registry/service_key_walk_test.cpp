// The one walk of the services key and its policy for a key removed while it
// runs, on a key of its own: a removal during the walk fails it whole (a key
// after the removed one would lose its place), and a key that can no longer be
// opened after its enumeration is left out without failing the walk.
#include "registry_data/errors.h"
#include "system/service_key_walk.h"
#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <string>
#include <vector>

namespace {

// A parent with subkeys A to D, each made and closed again at once: a key
// still open somewhere stays in its parent's enumeration after its removal,
// under Wine.
class WalkedKey {
  public:
    WalkedKey() : parent_(TestKey::under_current_user(L"ServiceKeyWalk")) {
        for (const wchar_t* name : {L"A", L"B", L"C", L"D"}) {
            HKEY key = nullptr;
            EXPECT_EQ(RegCreateKeyExW(parent_.handle(), name, 0, nullptr, 0, KEY_WRITE, nullptr,
                                      &key, nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(key);
        }
    }
    HKEY handle() const { return parent_.handle(); }
    LONG remove(const wchar_t* name) const { return RegDeleteKeyW(parent_.handle(), name); }

  private:
    TestKey parent_;
};

} // namespace

TEST(ServiceKeyWalk, AKeyRemovedWhileTheWalkRunsFailsItWhole) {
    const WalkedKey key;
    std::vector<std::wstring> visited;
    EXPECT_THROW(walk_service_keys(key.handle(),
                                   [&](const EnumeratedServiceKey& walked) {
                                       visited.emplace_back(walked.name);
                                       // Already visited: D moves to C's place.
                                       if (walked.name == L"B")
                                           EXPECT_EQ(key.remove(L"A"), ERROR_SUCCESS);
                                       return true;
                                   }),
                 SystemError);
    EXPECT_EQ(visited, (std::vector<std::wstring>{L"A", L"B", L"D"}));
}

TEST(ServiceKeyWalk, AKeyGoneBeforeItsOpenIsLeftOutAndTheWalkEnds) {
    const WalkedKey key;
    std::vector<std::wstring> opened;
    std::vector<std::uint64_t> times;
    walk_service_keys(key.handle(), [&](const EnumeratedServiceKey& walked) {
        const std::wstring name(walked.name);
        times.push_back(walked.last_write);
        if (name == L"D")
            EXPECT_EQ(key.remove(L"D"), ERROR_SUCCESS); // the last, after its enumeration
        if (open_walked_key(key.handle(), name, KEY_QUERY_VALUE))
            opened.push_back(name);
        return true;
    });
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"A", L"B", L"C"}));
    for (const std::uint64_t time : times)
        EXPECT_NE(time, 0u);

    // A visit that answers false ends the walk there.
    std::vector<std::wstring> until_b;
    walk_service_keys(key.handle(), [&](const EnumeratedServiceKey& walked) {
        until_b.emplace_back(walked.name);
        return walked.name != L"B";
    });
    EXPECT_EQ(until_b, (std::vector<std::wstring>{L"A", L"B"}));
}
