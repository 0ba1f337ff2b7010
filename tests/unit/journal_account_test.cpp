// What the journal tells after a command was killed: each planned value
// against the registry now (written, not written, changed since by another
// hand), told once; and the undo of a journal command, finished or not.
#include "core/change_runner.h"
#include "core/journal_account.h"
#include "memory_journal.h"

#include <gtest/gtest.h>

namespace {

const std::wstring SERVICES = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

ValueTarget start_of(const std::wstring& service) {
    return {SERVICES + service, L"Start", PathEnds::exact};
}
ValueTarget delayed_of(const std::wstring& service) {
    return {SERVICES + service, L"DelayedAutostart", PathEnds::exact};
}

using Now = std::optional<std::optional<StoredValue>>;
Now holds(std::uint32_t number) {
    return std::optional<StoredValue>(dword_value(number));
}

TEST(JournalAccount, EachValueAgainstTheRegistryNow) {
    JournalPlanned planned;
    planned.stamp.time = L"2027-01-04T13:20:59+01:00";
    // Alpha: 3 -> 4 written; Beta: 3 -> 4 not; Gamma: 3 -> 4, someone set 2;
    // Delta: Start written and DelayedAutostart (none -> 1) not yet: written
    // in part; Eps: its key cannot be read now; Zeta: created, not yet.
    planned.values = {
        {start_of(L"Alpha"), holds(3), dword_value(4)},
        {start_of(L"Beta"), holds(3), dword_value(4)},
        {start_of(L"Gamma"), holds(3), dword_value(4)},
        {start_of(L"Delta"), holds(3), dword_value(2)},
        {delayed_of(L"Delta"), std::optional<StoredValue>(), dword_value(1)},
        {start_of(L"Eps"), holds(3), dword_value(4)},
        {delayed_of(L"Zeta"), std::optional<StoredValue>(), std::nullopt},
    };
    const std::vector<Now> now = {holds(4),
                                  holds(3),
                                  holds(2),
                                  holds(2),
                                  std::optional<StoredValue>(),
                                  std::nullopt,
                                  std::optional<StoredValue>()};
    const UnfinishedAccount account = account_of(planned, now);
    EXPECT_EQ(account.fates,
              (std::vector<ValueFate>{ValueFate::written, ValueFate::not_written,
                                      ValueFate::changed_since, ValueFate::written,
                                      ValueFate::not_written, ValueFate::changed_since,
                                      ValueFate::written}));
    EXPECT_EQ(account.keys, 6u);
    EXPECT_EQ(account.written, 3u); // Alpha, Delta (in part), Zeta
    EXPECT_EQ(account.not_written, 1u);
    EXPECT_EQ(account.changed_since, 2u);
    EXPECT_TRUE(account.services);
    EXPECT_EQ(unfinished_text(planned, account, L"Undo"),
              L"A change of 6 services on 2027-01-04 13:20 did not finish: 3 were written, 1 "
              L"not, 2 changed since by another hand. Backups \u2192 History shows them; Undo "
              L"puts them back.");
}

TEST(JournalAccount, TextsOfTheUsualCases) {
    struct Case {
        std::vector<std::pair<ValueTarget, std::uint32_t>> values_now; // planned 3 -> 4
        std::wstring text;
    };
    const ValueTarget other{L"HKLM\\SOFTWARE\\Vendor", L"Level", PathEnds::trimmed};
    const Case cases[] = {
        {{{start_of(L"A"), 4}, {start_of(L"B"), 3}, {start_of(L"C"), 3}},
         L"A change of 3 services on 2027-01-04 13:20 did not finish: 1 was written, 2 not. "
         L"Backups \u2192 History shows them; dorvanel undo puts them back."},
        {{{start_of(L"A"), 3}},
         L"A change of 1 service on 2027-01-04 13:20 did not finish: 0 were written, 1 not. "
         L"Backups \u2192 History shows them."},
        {{{other, 4}},
         L"A change of 1 key on 2027-01-04 13:20 did not finish: 1 was written, 0 not. "
         L"Backups \u2192 History shows them; dorvanel undo puts them back."},
    };
    for (const Case& test : cases) {
        JournalPlanned planned;
        planned.stamp.time = L"2027-01-04T13:20:00-08:00";
        std::vector<Now> now;
        for (const auto& [target, number] : test.values_now) {
            planned.values.push_back({target, holds(3), dword_value(4)});
            now.push_back(holds(number));
        }
        EXPECT_EQ(unfinished_text(planned, account_of(planned, now), L"dorvanel undo"), test.text);
    }
}

class JournalAfterKillTest : public ::testing::Test {
  protected:
    JournalAfterKillTest() {
        for (const wchar_t* service : {L"Alpha", L"Beta", L"Gamma"})
            machine_.set_dword(SERVICES + service, L"Start", 3);
    }
    // A command planned and killed after writing `written` of its values.
    std::wstring killed_after(size_t written) {
        JournalPlanned planned;
        planned.stamp = journal_.new_stamp();
        for (const wchar_t* service : {L"Alpha", L"Beta", L"Gamma"})
            planned.values.push_back({start_of(service), holds(3), dword_value(4)});
        journal_.append(planned);
        for (size_t index = 0; index < written; ++index)
            machine_.set_dword(planned.values[index].target.path, L"Start", 4);
        return planned.stamp.command;
    }
    std::uint32_t start(const wchar_t* service) {
        return machine_.value(SERVICES + service, L"Start")->bytes[0];
    }
    MemoryComputer machine_;
    MemoryJournal journal_;
    ScriptedFrontEnd person_;
};

TEST_F(JournalAfterKillTest, AnUnfinishedCommandIsToldOnce) {
    killed_after(2);
    EXPECT_EQ(tell_unfinished_commands(journal_, machine_, L"Undo"),
              (std::vector<std::wstring>{
                  L"A change of 3 services on 2027-01-04 14:20 did not finish: 2 were written, "
                  L"1 not. Backups \u2192 History shows them; Undo puts them back."}));
    EXPECT_TRUE(tell_unfinished_commands(journal_, machine_, L"Undo").empty());
}

// The undo of a killed command puts back exactly what it wrote; the next
// undo without a name goes to the command before, since this one is undone.
TEST_F(JournalAfterKillTest, UndoPutsBackExactlyWhatWasWritten) {
    RunnerSettings settings;
    settings.journal = std::shared_ptr<ChangeJournal>(&journal_, [](ChangeJournal*) {});
    ChangeRunner runner(machine_, person_, settings);
    person_.answers = {true};
    ASSERT_EQ(runner.run(set_start_plan({L"Gamma"}, WholeNumber::from_unsigned(2))).status,
              ChangeStatus::done);
    const std::wstring killed = killed_after(1); // Alpha 3 -> 4; Gamma 2 is another hand's now
    std::optional<ChangePlan> plan = journal_undo_plan(journal_, machine_, std::nullopt);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->undoes, killed);
    ASSERT_EQ(plan->changes.size(), 1u);
    EXPECT_EQ(plan->changes[0].target, start_of(L"Alpha"));
    person_.answers = {true};
    person_.questions.clear();
    EXPECT_EQ(runner.run(*plan).status, ChangeStatus::done);
    EXPECT_EQ(start(L"Alpha"), 3u);
    EXPECT_EQ(start(L"Beta"), 3u);
    EXPECT_EQ(start(L"Gamma"), 2u);
    // Next: the Gamma command (a finished one, its end record names Gamma).
    plan = journal_undo_plan(journal_, machine_, std::nullopt);
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->changes.size(), 1u);
    EXPECT_EQ(plan->changes[0].target, start_of(L"Gamma"));
    EXPECT_EQ(plan->changes[0].new_value, std::optional<StoredValue>(dword_value(3)));
    person_.answers = {true};
    person_.questions.clear();
    EXPECT_EQ(runner.run(*plan).status, ChangeStatus::done);
    EXPECT_EQ(start(L"Gamma"), 3u);
    EXPECT_FALSE(journal_undo_plan(journal_, machine_, std::nullopt));
    EXPECT_THROW(journal_undo_plan(journal_, machine_, std::wstring(L"no-such")), AppError);
}

} // namespace
