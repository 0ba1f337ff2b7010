// The listing that follows the services key reads only what moved: Windows
// writes under Services\bam\State\UserSettings\<SID> each time a program
// runs, and such a write must cost no read of a service key, no row update
// and no log line, while a real change of a listed service still shows.
#include "core/changes_elsewhere.h"
#include "core/snapshot_scan.h"
#include "memory_services_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::size_t LISTED = 5000;
const std::wstring BAM_USER =
    L"bam\\State\\UserSettings\\S-1-5-21-3623811015-3361044348-30300820-1013";

std::wstring service_name(std::size_t index) {
    return L"Svc" + std::to_wstring(10000 + index);
}

// 5,000 services and bam with a user's settings, all read long enough ago to be trusted.
class ListedServices : public ::testing::Test {
  protected:
    // Run by each test, and again for each case of a table.
    void list_services() {
        key_ = MemoryServicesKey();
        for (std::size_t index = 0; index < LISTED; ++index) {
            const std::wstring name = service_name(index);
            key_.set(name, L"DisplayName", L"Service " + name);
            key_.set(name, L"Start", std::uint32_t{3});
            key_.set(name, L"ImagePath", L"C:\\Windows\\system32\\" + name + L".exe");
        }
        key_.set(L"bam", L"Start", std::uint32_t{1});
        key_.set(L"bam", L"DisplayName", L"Background Activity Moderator Driver");
        key_.set(BAM_USER, L"SequenceNumber", std::uint32_t{7});
        key_.set(service_name(42) + L"\\Parameters", L"ServiceDll", L"a.dll");
        key_.wait(UNTRUSTED_WRITE_AGE);
        first_ = scan(nullptr);
        ASSERT_EQ(key_.reads.size(), LISTED + 1);
        ASSERT_EQ(first_.matches.size(), LISTED + 1);
        key_.wait(UNTRUSTED_WRITE_AGE);
        key_.reads.clear();
    }

    SnapshotScanResult scan(std::shared_ptr<const ServiceSnapshot> previous,
                            std::wstring_view query = L"") {
        std::optional<SnapshotScanResult> result =
            scan_with_snapshot(key_, query, std::move(previous));
        EXPECT_TRUE(result.has_value());
        return result ? std::move(*result) : SnapshotScanResult{};
    }

    // What a scan that trusts nothing gives now.
    std::vector<ServiceMatch> fresh_matches(std::wstring_view query = L"") {
        const std::vector<std::wstring> kept_reads = key_.reads;
        std::vector<ServiceMatch> matches = scan(nullptr, query).matches;
        key_.reads = kept_reads;
        return matches;
    }

    MemoryServicesKey key_;
    SnapshotScanResult first_;
};

struct ChangeCase {
    const char* what;
    std::function<void(MemoryServicesKey&)> change;
    std::vector<std::wstring> read;       // the service keys read again
    std::vector<std::wstring> rows_moved; // listed rows whose facts another hand changed
    std::size_t log_lines;
};

TEST_F(ListedServices, AChangeReadsOnlyTheKeysWhoseOwnTimeMovedAndTouchesOnlyTheirRows) {
    const std::wstring svc42 = service_name(42);
    const std::wstring svc7 = service_name(7);
    const std::vector<ChangeCase> cases = {
        {"a value written under bam's user settings",
         [](MemoryServicesKey& key) { key.set(BAM_USER, L"\\Device\\HarddiskVolume3\\a.exe", 9u); },
         {},
         {},
         0},
        {"a new user's key under bam",
         [](MemoryServicesKey& key) {
             key.set(L"bam\\State\\UserSettings\\S-1-5-21-1-2-3-1001", L"Version", 1u);
         },
         {},
         {},
         0},
        {"a value under a listed service's Parameters",
         [&](MemoryServicesKey& key) { key.set(svc42 + L"\\Parameters", L"ServiceDll", L"b.dll"); },
         {},
         {},
         0},
        {"a value of bam's own key the listing does not show",
         [](MemoryServicesKey& key) { key.set(L"bam", L"ErrorControl", 1u); },
         {L"bam"},
         {},
         0},
        {"a listed value written again with the same data",
         [&](MemoryServicesKey& key) { key.set(svc7, L"Start", 3u); },
         {svc7},
         {},
         0},
        {"a start type set elsewhere",
         [&](MemoryServicesKey& key) { key.set(svc42, L"Start", 4u); },
         {svc42},
         {svc42},
         1},
        {"a display name set elsewhere",
         [&](MemoryServicesKey& key) { key.set(svc7, L"DisplayName", L"Renamed"); },
         {svc7},
         {svc7},
         0},
        {"a new service",
         [](MemoryServicesKey& key) { key.set(L"NewSvc", L"Start", 2u); },
         {L"NewSvc"},
         {},
         0},
        {"a service removed", [&](MemoryServicesKey& key) { key.remove(svc7); }, {}, {}, 0},
    };
    for (const ChangeCase& test : cases) {
        SCOPED_TRACE(test.what);
        ASSERT_NO_FATAL_FAILURE(list_services());
        test.change(key_);
        key_.wait(UNTRUSTED_WRITE_AGE);
        const SnapshotScanResult after = scan(first_.snapshot);
        EXPECT_EQ(key_.reads, test.read);
        EXPECT_EQ(after.keys_read, test.read.size());
        EXPECT_EQ(after.matches, fresh_matches()) << "the listing differs from a full read";

        const std::vector<ServiceChangedElsewhere> changed =
            services_changed_elsewhere(first_.matches, after.matches);
        std::vector<std::wstring> moved;
        for (const ServiceChangedElsewhere& service : changed)
            moved.push_back(service.now.key);
        EXPECT_EQ(moved, test.rows_moved);
        EXPECT_EQ(changed_elsewhere_lines(changed).size(), test.log_lines);

        // A table searched down to one service moves no row for any other.
        std::vector<ServiceMatch> one_shown;
        std::copy_if(first_.matches.begin(), first_.matches.end(), std::back_inserter(one_shown),
                     [&](const ServiceMatch& service) { return service.key == svc42; });
        EXPECT_EQ(services_changed_elsewhere(one_shown, after.matches).size(),
                  static_cast<std::size_t>(
                      std::count(test.rows_moved.begin(), test.rows_moved.end(), svc42)));
    }
}

// Searching again while bam's writes keep coming reads no service key, and a
// start type set between two of them is read and shown.
TEST_F(ListedServices, ASearchBetweenBamWritesReadsOnlyTheServiceThatChanged) {
    ASSERT_NO_FATAL_FAILURE(list_services());
    std::shared_ptr<const ServiceSnapshot> snapshot = first_.snapshot;
    for (std::uint32_t run = 0; run < 20; ++run) {
        key_.set(BAM_USER, L"\\Device\\HarddiskVolume3\\run" + std::to_wstring(run) + L".exe", run);
        if (run == 10)
            key_.set(service_name(4999), L"Start", 4u);
        key_.wait(UNTRUSTED_WRITE_AGE);
        SnapshotScanResult result = scan(snapshot, L"svc14999");
        snapshot = result.snapshot;
        ASSERT_EQ(result.matches.size(), 1u);
        EXPECT_EQ(result.matches[0].start, WholeNumber::from_unsigned(run >= 10 ? 4 : 3));
    }
    EXPECT_EQ(key_.reads, std::vector<std::wstring>{service_name(4999)});
}

// A key written less than the trust window before it was read may have been
// written again in the same tick: it is read at every scan until it is old
// enough, and then no more.
TEST_F(ListedServices, AKeyReadSoonAfterItsWriteIsReadAgainUntilItIsTrusted) {
    ASSERT_NO_FATAL_FAILURE(list_services());
    const std::wstring svc3 = service_name(3);
    key_.set(svc3, L"Start", 2u);
    SnapshotScanResult soon = scan(first_.snapshot);
    SnapshotScanResult again = scan(soon.snapshot);
    key_.wait(UNTRUSTED_WRITE_AGE);
    SnapshotScanResult trusted = scan(again.snapshot);
    SnapshotScanResult last = scan(trusted.snapshot);
    EXPECT_EQ(key_.reads, (std::vector<std::wstring>{svc3, svc3, svc3}));
    EXPECT_EQ(last.matches, fresh_matches());
}

TEST_F(ListedServices, AnUnreadableKeyIsLeftOutAndReadAgainNextTime) {
    ASSERT_NO_FATAL_FAILURE(list_services());
    const std::wstring svc5 = service_name(5);
    key_.set(svc5, L"Start", 4u);
    key_.unreadable.insert(svc5);
    key_.wait(UNTRUSTED_WRITE_AGE);
    SnapshotScanResult without = scan(first_.snapshot);
    EXPECT_EQ(without.matches.size(), LISTED);
    key_.unreadable.clear();
    SnapshotScanResult with = scan(without.snapshot);
    EXPECT_EQ(key_.reads, (std::vector<std::wstring>{svc5, svc5}));
    EXPECT_EQ(with.matches, fresh_matches());
}

} // namespace
