// The cells the Service Control Manager answers: In Effect, Process ID and
// Startup Type's "(Trigger Start)", and how Process ID sorts.
#include "core/column_texts.h"
#include "core/manager_columns.h"
#include "core/sort_keys.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr unsigned long STOPPED = 1, START_PENDING = 2, RUNNING = 4, PAUSED = 7;

TEST(ManagerColumns, ProcessIdOnlyWhileTheServiceRunsInAProcess) {
    struct Case {
        std::optional<ManagerListing> listed;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {ManagerListing{RUNNING, 1234}, L"1234"},
        {ManagerListing{START_PENDING, 88}, L"88"},
        {ManagerListing{PAUSED, 4294967295ul}, L"4294967295"},
        {ManagerListing{STOPPED, 0}, L""},
        {ManagerListing{STOPPED, 1234}, L""}, // the last process is gone
        {ManagerListing{RUNNING, 0}, L""},    // a running driver: no process
        {std::nullopt, L""},                  // not listed by the manager
    };
    for (const Case& c : cases)
        EXPECT_EQ(process_id_text(c.listed), c.shown)
            << (c.listed ? c.listed->process_id : 0) << " in state "
            << (c.listed ? c.listed->state : 0);
}

TEST(ManagerColumns, InEffectInTheServicesConsolesWords) {
    struct Case {
        std::optional<InEffectFacts> facts;
        bool registry_delayed;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {InEffectFacts{2, false, false}, false, L"Automatic"},
        {InEffectFacts{2, true, false}, false, L"Automatic (Delayed Start)"},
        {InEffectFacts{2, true, true}, false, L"Automatic (Delayed Start, Trigger Start)"},
        {InEffectFacts{3, false, true}, false, L"Manual (Trigger Start)"},
        {InEffectFacts{2, false, true}, false, L"Automatic (Trigger Start)"},
        // The manager's own flag outweighs the registry's DelayedAutostart...
        {InEffectFacts{2, false, false}, true, L"Automatic"},
        // ...which counts only where the manager gives none (Wine).
        {InEffectFacts{2, std::nullopt, std::nullopt}, true, L"Automatic (Delayed Start)"},
        {InEffectFacts{3, true, false}, true, L"Manual"},    // delayed means nothing on Manual
        {InEffectFacts{4, false, true}, false, L"Disabled"}, // triggers start no Disabled one
        {InEffectFacts{0, false, false}, false, L"Boot"},
        {InEffectFacts{1, false, false}, false, L"System"},
        {InEffectFacts{7, false, false}, false, L"7"},
        {std::nullopt, false, L"not known to the manager"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(in_effect_cell_text(c.facts, c.registry_delayed), c.shown)
            << testing::PrintToString(std::wstring(c.shown));
}

TEST(ManagerColumns, StartupTypeSaysTriggerStartForServicesWithTriggers) {
    const auto number = [](unsigned value) { return WholeNumber::from_unsigned(value); };
    EXPECT_EQ(startup_type_text(number(3), std::nullopt, true), L"Manual (Trigger Start)");
    EXPECT_EQ(startup_type_text(number(2), std::nullopt, true), L"Automatic (Trigger Start)");
    EXPECT_EQ(startup_type_text(number(2), number(1), true),
              L"Automatic (Delayed Start, Trigger Start)");
    EXPECT_EQ(startup_type_text(number(3), std::nullopt, false), L"Manual");
    EXPECT_EQ(startup_type_text(number(4), std::nullopt, true), L"Disabled");
}

// Process IDs as numbers (9 before 10 before 1234), the empty cells of
// stopped services after every number.
TEST(ManagerColumns, ProcessIdSortsByNumberWithStoppedServicesLast) {
    std::vector<std::wstring> cells = {L"1234", L"", L"9", L"10", L"", L"300"};
    std::vector<SortKey> keys;
    for (const std::wstring& cell : cells)
        keys.push_back(get_sort_key(ServiceColumn::process_id, cell));
    const std::vector<std::uint64_t> ids = {1, 2, 3, 4, 5, 6};
    std::vector<std::wstring> sorted;
    for (std::size_t position : sorted_row_order(keys, ids, false))
        sorted.push_back(cells[position]);
    EXPECT_EQ(sorted, (std::vector<std::wstring>{L"9", L"10", L"300", L"1234", L"", L""}));
    // Other added columns still sort as text.
    EXPECT_FALSE(get_sort_key(ServiceColumn::in_effect, L"10").is_number());
}

} // namespace

#include "memory_computer.h"

namespace {

// A computer that answers no more than the start type and the delayed flag
// (as another computer's manager may): one fact each, in the order asked,
// nothing for a service the manager does not know, no process ids.
TEST(ManagerColumns, AComputerWithoutItsOwnPassGivesTheManagersStartAndDelayedFlag) {
    MemoryComputer computer;
    computer.manager[L"Delayed"] = ManagerStartType{2, true};
    computer.manager[L"Plain"] = ManagerStartType{3, std::nullopt};
    computer.states[L"Delayed"] = ServiceState::running;
    const std::vector<std::optional<InEffectFacts>> facts =
        computer.in_effect_facts({L"Plain", L"Unknown", L"Delayed"});
    ASSERT_EQ(facts.size(), 3u);
    EXPECT_EQ(facts[0], (InEffectFacts{3, std::nullopt, std::nullopt}));
    EXPECT_EQ(facts[1], std::nullopt);
    EXPECT_EQ(facts[2], (InEffectFacts{2, true, std::nullopt}));
    EXPECT_EQ(in_effect_cell_text(facts[2], false), L"Automatic (Delayed Start)");

    const RegistryNameMap<ManagerListing> listed = computer.all_listed_services();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.at(L"delayed"), (ManagerListing{4, 0}));
}

} // namespace
