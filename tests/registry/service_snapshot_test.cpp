// The snapshot scan against the real services key: after any change between
// two searches its result equals a fresh full scan, and what it can vouch for
// it does not read again.
#include "system/service_snapshot.h"
#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::wstring SERVICES = L"SYSTEM\\CurrentControlSet\\Services\\";

void fill_service(const TestKey& key, const std::wstring& display) {
    key.set_text(L"DisplayName", display);
    key.set_text(L"Description", L"Snapshot test service");
    key.set_text(L"ImagePath", L"C:\\snapshot\\" + display + L".exe", REG_EXPAND_SZ);
    key.set_dword(L"Start", 3);
}

std::uint64_t last_write_of(const TestKey& key) {
    FILETIME written{};
    EXPECT_EQ(RegQueryInfoKeyW(key.handle(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, &written),
              ERROR_SUCCESS);
    return (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
}

SnapshotScanResult scan_since(const std::wstring& query,
                              std::shared_ptr<const ServiceSnapshot> previous) {
    std::optional<SnapshotScanResult> result = scan_services_since(query, std::move(previous));
    EXPECT_TRUE(result.has_value());
    return result ? std::move(*result) : SnapshotScanResult{};
}

// A key renamed as the enumeration sees it: the old name gone, the new one
// holding its values. (Wine's RegRenameKey brings its registry server down.)
void rename_service(const std::wstring& from, const std::wstring& to) {
    HKEY target = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (SERVICES + to).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &target, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCopyTreeW(HKEY_LOCAL_MACHINE, (SERVICES + from).c_str(), target), ERROR_SUCCESS);
    RegCloseKey(target);
    ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, (SERVICES + from).c_str()), ERROR_SUCCESS);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (SERVICES + from).c_str());
}

// Removes a key the test made under another name than its TestKey's.
struct RemovedAtEnd {
    std::wstring subkey;
    ~RemovedAtEnd() {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, subkey.c_str());
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, subkey.c_str());
    }
};

// Two test services, and whatever a change adds.
struct TestServices {
    std::unique_ptr<TestKey> alpha = make(L"DorvanelSnapA", L"Snapshot Alpha");
    std::unique_ptr<TestKey> beta = make(L"DorvanelSnapB", L"Snapshot Beta");
    std::unique_ptr<TestKey> added;
    RemovedAtEnd renamed{SERVICES + L"DorvanelSnapR"};

    static std::unique_ptr<TestKey> make(const std::wstring& name, const std::wstring& display) {
        auto key = std::make_unique<TestKey>(HKEY_LOCAL_MACHINE, SERVICES + name);
        fill_service(*key, display);
        return key;
    }
};

void expect_equals_fresh_scan(const std::wstring& query, const SnapshotScanResult& result) {
    std::vector<ServiceMatch> fresh = scan_services(query);
    EXPECT_EQ(result.matches, fresh) << "query \"" << testing::PrintToString(query) << "\"";
    EXPECT_EQ(result.snapshot ? result.snapshot->size() : 0u, scan_services(L"").size());
}

} // namespace

TEST(ServiceSnapshot, ResultEqualsAFreshScanAfterEachKindOfChange) {
    struct Case {
        const char* name;
        std::function<void(TestServices&)> change;
    };
    const Case cases[] = {
        {"value changed", [](TestServices& s) { s.alpha->set_dword(L"Start", 4); }},
        {"display name changed",
         [](TestServices& s) { s.beta->set_text(L"DisplayName", L"Snapshot Gamma"); }},
        {"value removed",
         [](TestServices& s) { RegDeleteValueW(s.alpha->handle(), L"Description"); }},
        {"key added",
         [](TestServices& s) {
             s.added = TestServices::make(L"DorvanelSnapC", L"Snapshot Added");
         }},
        {"key removed", [](TestServices& s) { s.beta.reset(); }},
        {"key renamed", [](TestServices&) { rename_service(L"DorvanelSnapB", L"DorvanelSnapR"); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TestServices services;
        const std::vector<std::wstring> queries = {L"", L"snapshot"};
        std::vector<SnapshotScanResult> before;
        for (const std::wstring& query : queries)
            before.push_back(scan_since(query, nullptr));
        test.change(services);
        for (size_t index = 0; index < queries.size(); ++index)
            expect_equals_fresh_scan(queries[index],
                                     scan_since(queries[index], before[index].snapshot));
    }
}

// The registry's clock may not move between two writes (on Windows it ticks
// every 15.6 ms): a snapshot taken between them holds the second write's time
// with the first write's values. Such an entry was read soon after its write,
// so it is read again.
TEST(ServiceSnapshot, EntryReadInTheTickOfItsWriteIsReadAgain) {
    TestServices services;
    SnapshotScanResult before = scan_since(L"", nullptr);
    services.alpha->set_dword(L"Start", 2);
    services.alpha->set_text(L"DisplayName", L"Snapshot Alpha Changed");

    // The snapshot as it would be had both writes fallen in one tick.
    ServiceSnapshot::Entries entries;
    for (const std::wstring& key :
         {std::wstring(L"DorvanelSnapA"), std::wstring(L"DorvanelSnapB")}) {
        std::shared_ptr<const SnapshotEntry> old_entry = before.snapshot->find(key);
        ASSERT_NE(old_entry, nullptr);
        SnapshotEntry entry = *old_entry;
        if (key == L"DorvanelSnapA") {
            entry.last_write = last_write_of(*services.alpha);
            entry.read_at = entry.last_write + 1;
        }
        entries.emplace(key, std::make_shared<const SnapshotEntry>(std::move(entry)));
    }
    auto same_tick = std::make_shared<const ServiceSnapshot>(std::move(entries));

    SnapshotScanResult after = scan_since(L"snapshot", same_tick);
    expect_equals_fresh_scan(L"snapshot", after);
}

TEST(ServiceSnapshot, KeysUnchangedSinceATrustedReadAreNotReadAgain) {
    TestServices services;
    // Every key's last write now lies further back than the trust window.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(UNTRUSTED_WRITE_AGE / (TICKS_PER_SECOND / 1000) + 100));
    SnapshotScanResult first = scan_since(L"", nullptr);
    EXPECT_EQ(first.keys_read, first.snapshot->size());

    SnapshotScanResult again = scan_since(L"", first.snapshot);
    EXPECT_EQ(again.keys_read, 0u);
    expect_equals_fresh_scan(L"", again);

    services.beta->set_dword(L"Start", 4);
    SnapshotScanResult changed = scan_since(L"", again.snapshot);
    EXPECT_EQ(changed.keys_read, 1u);
    expect_equals_fresh_scan(L"", changed);
}

TEST(ServiceSnapshot, StopRequestEndsTheScanWithoutAResult) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(scan_services_since(L"", nullptr, stop.get_token()).has_value());
}
