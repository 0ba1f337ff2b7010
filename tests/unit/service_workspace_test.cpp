// The workspace without a window: what a search, the filter, a listing read
// after changes made elsewhere and a switch of computer make of the services
// the table shows and of the commands' host, and the log's lines that tell of it.
#include "core/service_workspace.h"

#include "memory_computer.h"
#include "registry_data/errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// A host that runs nothing: what the workspace asks of it and when it goes.
struct HostRecord {
    std::vector<const Computer*> made_for;
    std::size_t gone = 0;
    bool running = false;
    bool can_undo = false;
    // What a run does; nothing: it changes nothing.
    std::function<ChangeOutcome(const ChangePlan& plan, bool backup)> run;
};

class RecordingHost : public ChangeHost {
  public:
    RecordingHost(HostRecord& record, Computer& computer) : record_(record), computer_(computer) {}
    ~RecordingHost() override { ++record_.gone; }
    ChangeOutcome run(const ChangePlan& plan, bool backup) override {
        return record_.run ? record_.run(plan, backup) : ChangeOutcome{};
    }
    ServiceCommandStatus run_service_command(ServiceCommand,
                                             const std::vector<std::wstring>&) override {
        return ServiceCommandStatus::nothing_to_do;
    }
    bool run_before_command(const std::function<void()>& work) override {
        work();
        return true;
    }
    bool running() const noexcept override { return record_.running; }
    bool waiting_for_person() const noexcept override { return false; }
    bool can_undo() const noexcept override { return record_.can_undo; }
    std::optional<ChangePlan> undo_plan() const override { return std::nullopt; }
    ChangeJournal& journal() noexcept override { std::abort(); }
    std::wstring session_end_reason() const override { return {}; }
    void close_when_done() override {}
    Computer& computer() noexcept override { return computer_; }

  private:
    HostRecord& record_;
    Computer& computer_;
};

ServiceMatch service(const std::wstring& key, std::uint64_t start,
                     const std::wstring& display = L"") {
    ServiceMatch match;
    match.key = key;
    match.display = display.empty() ? key + L" display" : display;
    match.start = WholeNumber::from_unsigned(start);
    match.image = L"C:\\Windows\\" + key + L".exe";
    match.type = WholeNumber::from_unsigned(0x10); // a service of its own process
    return match;
}

std::vector<std::wstring> key_column(const ShownRows& rows) {
    std::vector<std::wstring> keys;
    for (const RowCells& cells : rows.cells)
        keys.push_back(cells[0]);
    return keys;
}

constexpr unsigned long RUNNING = 4; // SERVICE_RUNNING
constexpr unsigned long STOPPED = 1; // SERVICE_STOPPED

class ServiceWorkspaceTest : public ::testing::Test {
  protected:
    std::shared_ptr<MemoryComputer> home = std::make_shared<MemoryComputer>();
    ServiceWorkspace workspace{home};
    ServiceFilter disabled{StartGroup::disabled, std::nullopt};
};

TEST(SearchSequence, OnlyTheNewestSearchFillsTheTable) {
    SearchSequence searches;
    const std::uint64_t first = searches.start();
    EXPECT_TRUE(searches.fills_table(first));
    const std::uint64_t second = searches.start();
    EXPECT_FALSE(searches.fills_table(first)); // ended late: dropped
    EXPECT_TRUE(searches.fills_table(second));
}

TEST_F(ServiceWorkspaceTest, ASearchAsksTheFoldedQueryAndOnlyTheNewestFillsTheTable) {
    const SearchStart first = workspace.start_search(L"  SpoOler ");
    EXPECT_EQ(first.query, L"spooler");
    EXPECT_FALSE(first.windows_names);
    EXPECT_EQ(workspace.last_search_text(), std::optional<std::wstring>(L"  SpoOler "));
    workspace.set_windows_names(true);
    const SearchStart second = workspace.start_search(L"");
    EXPECT_TRUE(second.windows_names);
    EXPECT_FALSE(workspace.fills_table(first.sequence));
    EXPECT_TRUE(workspace.fills_table(second.sequence));
}

// The log's lines after a search: the count, the pointer at View > Windows'
// names once for a program's run, and the filter's count while one is chosen.
TEST_F(ServiceWorkspaceTest, AFoundResultIsToldOnceAndCountedThroughTheFilter) {
    const std::vector<ServiceMatch> found{service(L"Alpha", 4),
                                          service(L"Beta", 2, L"@%SystemRoot%\\beta.dll,-100"),
                                          service(L"Gamma", 4)};
    EXPECT_EQ(workspace.take_found(found, {}),
              (std::vector<std::wstring>{L"Found 3 matching service entries.",
                                         std::wstring(REFERENCE_NAMES_LINE)}));
    workspace.set_filter(disabled);
    EXPECT_EQ(workspace.take_found(found, {}),
              (std::vector<std::wstring>{L"Found 3 matching service entries.",
                                         L"Showing 2 of 3 services found (Show: Disabled)."}));
    EXPECT_EQ(key_column(workspace.shown_rows()), (std::vector<std::wstring>{L"Alpha", L"Gamma"}));
    EXPECT_EQ(workspace.found_count_beside_filter(), std::optional<std::size_t>(3));
    workspace.set_filter({});
    EXPECT_EQ(workspace.found_count_beside_filter(), std::nullopt);
    EXPECT_EQ(workspace.shown_rows().cells.size(), 3u);
}

TEST_F(ServiceWorkspaceTest, WithWindowsNamesChosenNoPointerAtThemIsLogged) {
    workspace.set_windows_names(true);
    EXPECT_EQ(workspace.take_found({service(L"Beta", 2, L"@beta.dll,-100")}, {}),
              (std::vector<std::wstring>{L"Found 1 matching service entries."}));
}

// What the empty table says: why the search found nothing, why the filter
// lists nothing of what it found, or nothing at all.
TEST_F(ServiceWorkspaceTest, TheEmptyTableSaysWhyItIsEmpty) {
    struct Case {
        std::wstring search;
        std::vector<ServiceMatch> found;
        ServiceFilter filter;
        std::wstring said;
    };
    const std::vector<Case> cases{
        {L"  zzNothing ", {}, {}, L"No service matches \u201CzzNothing\u201D."},
        {L"   ", {}, {}, L""},
        {L"a",
         {service(L"Alpha", 2)},
         ServiceFilter{StartGroup::disabled, std::nullopt},
         L"None of the 1 service found is Disabled."},
        {L"a", {service(L"Alpha", 4)}, ServiceFilter{StartGroup::disabled, std::nullopt}, L""},
    };
    for (const Case& c : cases) {
        ServiceWorkspace fresh{home};
        fresh.set_filter(c.filter);
        fresh.start_search(c.search);
        fresh.take_found(c.found, {});
        EXPECT_EQ(fresh.empty_table_text(fresh.shown_rows().cells.size()), c.said) << c.search;
    }
}

// A start type or a state that moves a service into or out of the filter
// makes the table list again; with no filter nothing ever needs to.
TEST_F(ServiceWorkspaceTest, TheListingFollowsTheFilterAsStartTypesAndStatesChange) {
    workspace.take_found({service(L"Alpha", 4), service(L"Beta", 2)}, {STOPPED, RUNNING});
    workspace.set_filter(disabled);
    const std::vector<std::wstring> listed{L"Alpha"};
    EXPECT_FALSE(workspace.listing_follows_filter(listed));
    workspace.note_start(L"BETA",
                         WholeNumber::from_unsigned(4)); // names compare as the registry does
    EXPECT_TRUE(workspace.listing_follows_filter(listed));
    EXPECT_EQ(key_column(workspace.shown_rows()), (std::vector<std::wstring>{L"Alpha", L"Beta"}));

    workspace.set_filter(ServiceFilter{std::nullopt, RunState::running});
    const std::vector<std::wstring> running{L"Beta"};
    EXPECT_FALSE(workspace.listing_follows_filter(running));
    workspace.note_states(
        [](const std::wstring& key) -> std::optional<std::optional<unsigned long>> {
            if (key == L"Beta")
                return std::optional<unsigned long>(STOPPED);
            return std::nullopt; // Alpha's state stays as it is
        });
    EXPECT_TRUE(workspace.listing_follows_filter(running));
    EXPECT_TRUE(workspace.shown_rows().cells.empty());

    workspace.set_filter({});
    EXPECT_FALSE(workspace.listing_follows_filter({}));
}

TEST_F(ServiceWorkspaceTest, AListingReadLaterTakesAndTellsOnlyWhatAnotherHandChanged) {
    workspace.take_found({service(L"Alpha", 3), service(L"Beta", 2)}, {});
    EXPECT_TRUE(
        workspace.take_listing({service(L"Alpha", 3), service(L"Beta", 2)}).services.empty());

    const ChangesElsewhere changed =
        workspace.take_listing({service(L"Alpha", 4), service(L"Beta", 2), service(L"New", 3)});
    ASSERT_EQ(changed.services.size(), 1u);
    EXPECT_EQ(changed.services[0], service(L"Alpha", 4));
    EXPECT_EQ(changed.lines,
              (std::vector<std::wstring>{L"Alpha: start type changed elsewhere to Disabled"}));
    // Only the services found are followed: a new one waits for a search.
    EXPECT_EQ(workspace.found_services(),
              (std::vector<ServiceMatch>{service(L"Alpha", 4), service(L"Beta", 2)}));
    workspace.set_filter(disabled);
    EXPECT_EQ(key_column(workspace.shown_rows()), (std::vector<std::wstring>{L"Alpha"}));
}

TEST_F(ServiceWorkspaceTest, TheFactsFollowTheComputerTheSortTheFilterAndTheNames) {
    home->admin = false;
    ServiceWorkspace started{home};
    EXPECT_FALSE(started.administrator());
    EXPECT_FALSE(started.on_another_computer());

    auto other = std::make_shared<MemoryComputer>();
    other->name = L"SERVER2";
    started.use_computer(other, true);
    started.sort().click(ServiceColumn::start);
    started.sort().click(ServiceColumn::start);
    started.set_filter(disabled);
    started.set_windows_names(true);
    WindowFacts facts;
    started.add_facts(facts);
    EXPECT_TRUE(started.administrator());
    EXPECT_EQ(&started.computer(), other.get());
    EXPECT_EQ(started.home_computer(), home);
    EXPECT_TRUE(facts.on_another_computer);
    EXPECT_EQ(facts.sort_column, std::optional<ServiceColumn>(ServiceColumn::start));
    EXPECT_TRUE(facts.sort_reverse);
    EXPECT_EQ(facts.filter, disabled);
    EXPECT_TRUE(facts.windows_names);

    started.use_computer(home, false);
    WindowFacts back;
    started.add_facts(back);
    EXPECT_FALSE(back.on_another_computer);
}

// The host of the commands follows the computer: a new one for each
// computer worked on, none while a command runs, and the last change's undo
// told lost when the switch drops it.
TEST_F(ServiceWorkspaceTest, CommandsAreHostedForTheComputerWorkedOn) {
    EXPECT_EQ(workspace.changes(), nullptr);
    EXPECT_FALSE(workspace.can_undo());
    HostRecord record;
    workspace.host_changes([&](Computer& computer) {
        record.made_for.push_back(&computer);
        return std::make_unique<RecordingHost>(record, computer);
    });
    ASSERT_NE(workspace.changes(), nullptr);
    EXPECT_EQ(record.made_for, (std::vector<const Computer*>{home.get()}));

    auto other = std::make_shared<MemoryComputer>();
    record.running = true;
    EXPECT_TRUE(workspace.change_running());
    EXPECT_FALSE(workspace.use_computer(other, false).switched);
    EXPECT_EQ(&workspace.computer(), home.get());
    EXPECT_TRUE(workspace.administrator());
    EXPECT_EQ(record.gone, 0u);

    record.running = false;
    record.can_undo = true;
    EXPECT_TRUE(workspace.can_undo());
    const ComputerSwitch away = workspace.use_computer(other, false);
    EXPECT_TRUE(away.switched);
    EXPECT_TRUE(away.undo_lost);
    EXPECT_EQ(record.gone, 1u);
    EXPECT_EQ(record.made_for, (std::vector<const Computer*>{home.get(), other.get()}));
    EXPECT_FALSE(workspace.administrator());

    record.can_undo = false;
    const ComputerSwitch back = workspace.use_computer(home, true);
    EXPECT_TRUE(back.switched);
    EXPECT_FALSE(back.undo_lost);
    EXPECT_EQ(record.gone, 2u);
    EXPECT_FALSE(workspace.on_another_computer());
}

// Which kind of command runs is known while it runs, and only then, however
// the run ends.
TEST_F(ServiceWorkspaceTest, TheKindOfTheCommandRunningIsKnownUntilItEnds) {
    HostRecord record;
    workspace.host_changes(
        [&](Computer& computer) { return std::make_unique<RecordingHost>(record, computer); });
    std::vector<std::optional<ChangeKind>> seen;
    std::vector<bool> backups;
    record.run = [&](const ChangePlan& plan, bool backup) {
        seen.push_back(workspace.running_kind());
        backups.push_back(backup);
        if (plan.kind == ChangeKind::undo)
            throw AppError(L"The computer stopped answering.");
        ChangeOutcome outcome;
        outcome.status = ChangeStatus::failed;
        return outcome;
    };
    ChangePlan apply;
    apply.kind = ChangeKind::apply_dword;
    EXPECT_EQ(workspace.running_kind(), std::nullopt);
    EXPECT_EQ(workspace.run_change(apply, true).status, ChangeStatus::failed);
    EXPECT_EQ(workspace.running_kind(), std::nullopt);

    ChangePlan undo;
    undo.kind = ChangeKind::undo;
    EXPECT_THROW(workspace.run_change(undo, false), AppError);
    EXPECT_EQ(workspace.running_kind(), std::nullopt);
    EXPECT_EQ(seen,
              (std::vector<std::optional<ChangeKind>>{ChangeKind::apply_dword, ChangeKind::undo}));
    EXPECT_EQ(backups, (std::vector<bool>{true, false}));
}

// The host holds the computer it was made for: it goes before that computer
// does, even when the switch drops the workspace's last hold on it.
TEST_F(ServiceWorkspaceTest, AHostGoesBeforeTheComputerItWasMadeFor) {
    auto other = std::make_shared<MemoryComputer>();
    std::weak_ptr<MemoryComputer> watched = other;
    const Computer* const watched_computer = other.get();
    std::vector<bool> computer_alive_as_host_went;
    struct WatchingHost final : RecordingHost {
        WatchingHost(HostRecord& record, std::weak_ptr<MemoryComputer> computer,
                     std::vector<bool>& alive)
            : RecordingHost(record, *computer.lock()), computer_(std::move(computer)),
              alive_(alive) {}
        ~WatchingHost() override { alive_.push_back(!computer_.expired()); }
        std::weak_ptr<MemoryComputer> computer_;
        std::vector<bool>& alive_;
    };
    HostRecord record;
    workspace.host_changes([&](Computer& computer) -> std::unique_ptr<ChangeHost> {
        if (&computer == watched_computer)
            return std::make_unique<WatchingHost>(record, watched, computer_alive_as_host_went);
        return std::make_unique<RecordingHost>(record, computer);
    });
    workspace.use_computer(std::move(other), true);
    workspace.use_computer(home, true);
    EXPECT_EQ(computer_alive_as_host_went, std::vector<bool>{true});
    EXPECT_TRUE(watched.expired());
}

} // namespace
