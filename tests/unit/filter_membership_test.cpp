#include "core/filter_membership.h"

#include "core/service_facts.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned long RUNNING = static_cast<unsigned long>(ServiceState::running);
constexpr unsigned long STOPPED = static_cast<unsigned long>(ServiceState::stopped);

std::optional<WholeNumber> number(std::int64_t value) {
    return WholeNumber::from_signed(value);
}

FilteredFacts service(const wchar_t* key, std::int64_t start,
                      std::optional<unsigned long> state = STOPPED, std::int64_t type = 0x10) {
    return FilteredFacts{key, number(start), state, number(type)};
}

using Keys = std::vector<std::wstring>;

TEST(FilterMembership, RowsJoinAndLeaveAsTheirStartTypeStateOrKindChanges) {
    const ServiceFilter DISABLED{StartGroup::disabled, std::nullopt};
    const ServiceFilter RUNNING_ONLY{std::nullopt, RunState::running};
    const ServiceFilter DRIVERS{std::nullopt, std::nullopt, ServiceKind::drivers};
    struct Case {
        const char* what;
        ServiceFilter filter;
        Keys listed;
        std::vector<FilteredFacts> found;
        MembershipChange expected;
    };
    const Case cases[] = {
        {"set to Disabled elsewhere joins",
         DISABLED,
         {L"Fax"},
         {service(L"Fax", 4), service(L"Spooler", 4), service(L"BITS", 3)},
         {{L"Spooler"}, {}}},
        {"set back to Automatic leaves",
         DISABLED,
         {L"Fax", L"Spooler"},
         {service(L"Fax", 4), service(L"Spooler", 2)},
         {{}, {L"Spooler"}}},
        {"one joins while another leaves, in their own orders",
         DISABLED,
         {L"A", L"B"},
         {service(L"C", 4), service(L"B", 3), service(L"A", 3), service(L"D", 4)},
         {{L"C", L"D"}, {L"A", L"B"}}},
        {"stopped leaves Running",
         RUNNING_ONLY,
         {L"Spooler", L"BITS"},
         {service(L"Spooler", 3, STOPPED), service(L"BITS", 3, RUNNING)},
         {{}, {L"Spooler"}}},
        {"started joins Running",
         RUNNING_ONLY,
         {},
         {service(L"Spooler", 3, RUNNING)},
         {{L"Spooler"}, {}}},
        {"unknown to the manager leaves Running",
         RUNNING_ONLY,
         {L"Spooler"},
         {service(L"Spooler", 3, std::nullopt)},
         {{}, {L"Spooler"}}},
        {"a Type turned driver joins Drivers",
         DRIVERS,
         {},
         {service(L"NDIS", 0, std::nullopt, 0x1)},
         {{L"NDIS"}, {}}},
        {"no longer found leaves", DISABLED, {L"Gone"}, {}, {{}, {L"Gone"}}},
        {"the table's key in another letter case stays",
         DISABLED,
         {L"spooler"},
         {service(L"Spooler", 4)},
         {}},
        {"without a filter nothing moves but new finds",
         ServiceFilter{},
         {L"A"},
         {service(L"A", 4), service(L"B", 99, std::nullopt, 0)},
         {{L"B"}, {}}},
    };
    for (const Case& c : cases) {
        const MembershipChange change = membership_change(c.filter, c.listed, c.found);
        EXPECT_EQ(change.joining, c.expected.joining) << c.what;
        EXPECT_EQ(change.leaving, c.expected.leaving) << c.what;
        EXPECT_EQ(change.any(), c.expected.any()) << c.what;
    }
}

} // namespace
