// What a start-type command counts and keeps: services that already have the
// start type are left out of its confirmation, backups and summary, and the
// rest of each written key is as it was before the write (what the write
// lost is put back and named).
#include "core/batch_counts.h"
#include "core/change_runner.h"
#include "core/change_texts.h"
#include "core/key_side_effects.h"
#include "core/start_type_choice.h"
#include "memory_computer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

const std::wstring SERVICES = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

std::wstring key_of(const std::wstring& service) {
    return SERVICES + service;
}

StoredValue text_value(const std::wstring& text) {
    StoredValue value;
    value.type = stored_type::sz;
    for (wchar_t unit : text + L'\0') {
        value.bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        value.bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return value;
}

bool has_line(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class RunnerCountsTest : public ::testing::Test {
  protected:
    void add_service(const std::wstring& name, std::uint32_t start) {
        machine_.set_dword(key_of(name), L"Start", start);
        machine_.set(key_of(name), L"Description", text_value(L"What " + name + L" does"));
    }
    ChangeOutcome run(const ChangePlan& plan) {
        person_.answers = {true, true, true};
        return runner_.run(plan);
    }
    std::vector<std::wstring> boxes() const {
        std::vector<std::wstring> found = person_.events_starting(L"info");
        for (const std::wstring& error : person_.events_starting(L"error"))
            found.push_back(error);
        return found;
    }

    MemoryComputer machine_;
    ScriptedFrontEnd person_;
    ChangeRunner runner_{machine_, person_};
};

// The window's batch, the table's one row and the value editor's typed write:
// only what changes is confirmed, backed up, written and counted.
TEST_F(RunnerCountsTest, ServicesAlreadySetAreNamedOnceAndNotCounted) {
    const WholeNumber manual = WholeNumber::from_unsigned(3);
    struct Case {
        const char* name;
        std::vector<std::uint32_t> starts; // services A, B, C, ... now
        std::function<ChangePlan()> plan;
        std::wstring confirmation; // empty: nothing is asked
        std::vector<std::wstring> backed_up;
        std::vector<std::wstring> boxes;
        std::vector<std::wstring> already;
    };
    // One service left of the table's batch: its current and new start type.
    const std::wstring one_manual = single_start_confirmation(
        {key_of(L"C"), L"Start", PathEnds::exact}, {L"C", L"4 - Disabled"}, manual);
    const std::vector<Case> cases = {
        {"batch, some already set",
         {3, 4, 3, 2, 3},
         [&] {
             return set_start_plan({L"A", L"B", L"C", L"D", L"E"}, manual);
         },
         L"This will set the Start value of 2 services:\n\nB: 4 - Disabled -> 3 - Manual\nD: 2 - "
         L"Automatic -> 3 - Manual\n\n3 services already Manual are left alone.\n\nContinue?",
         {L"B", L"D"},
         {L"info Start types changed: 2 of 2 changed."},
         {L"A", L"C", L"E"}},
        {"batch, all but one already set",
         {3, 3, 4},
         [&] {
             return set_start_plan({L"A", L"B", L"C"}, manual);
         },
         one_manual.substr(0, one_manual.size() - std::wstring(L"\n\nContinue?").size()) +
             L"\n\n2 services already Manual are left alone.\n\nContinue?",
         {L"C"},
         {L"info Registry updated: " + std::wstring(REGISTRY_UPDATED_TEXT)},
         {L"A", L"B"}},
        {"batch, none already set",
         {4, 2},
         [&] {
             return set_start_plan({L"A", L"B"}, manual);
         },
         L"This will set the Start value of 2 services:\n\nA: 4 - Disabled -> 3 - Manual\nB: 2 - "
         L"Automatic -> 3 - Manual\n\nContinue?",
         {L"A", L"B"},
         {L"info Start types changed: 2 of 2 changed."},
         {}},
        {"batch, all already set",
         {3, 3},
         [&] {
             return set_start_plan({L"A", L"B"}, manual);
         },
         L"",
         {},
         {},
         {L"A", L"B"}},
        {"one row from the table, already set",
         {3},
         [&] {
             return table_start_type_plan({{L"A", std::nullopt}}, StartChoice::manual);
         },
         L"",
         {},
         {},
         {L"A"}},
        {"a number typed in the value editor, already held",
         {3},
         [&] {
             return apply_dword_plan(
                 TypedDword{{key_of(L"A"), L"Start", PathEnds::exact}, L"3", true});
         },
         apply_confirmation({key_of(L"A"), L"Start", PathEnds::exact}, manual),
         {L"A"},
         {L"info Registry updated: " + std::wstring(REGISTRY_UPDATED_TEXT)},
         {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        machine_ = MemoryComputer();
        person_ = ScriptedFrontEnd();
        for (size_t index = 0; index < test.starts.size(); ++index) {
            const std::wstring name(1, static_cast<wchar_t>(L'A' + index));
            add_service(name, test.starts[index]);
            machine_.manager[name] = ManagerStartType{test.starts[index], false};
        }
        const ChangeOutcome outcome = run(test.plan());

        if (test.confirmation.empty()) {
            EXPECT_TRUE(person_.questions.empty());
            EXPECT_EQ(outcome.status, ChangeStatus::nothing_to_do);
        } else {
            ASSERT_FALSE(person_.questions.empty());
            EXPECT_EQ(person_.questions.back().text, test.confirmation);
            EXPECT_EQ(outcome.status, ChangeStatus::done);
        }
        std::vector<std::wstring> backed_up;
        for (const std::wstring& service : test.backed_up)
            backed_up.push_back(L"backup " + key_of(service));
        EXPECT_EQ(machine_.backups(), backed_up);
        // Every start type goes through the manager, which writes the registry itself.
        const auto given_to_manager =
            std::count_if(machine_.journal.begin(), machine_.journal.end(),
                          [](const std::wstring& line) { return line.starts_with(L"manager "); });
        EXPECT_EQ(static_cast<size_t>(given_to_manager), test.backed_up.size());
        EXPECT_TRUE(machine_.writes().empty());
        EXPECT_EQ(boxes(), test.boxes);
        EXPECT_EQ(outcome.already_set, test.already);
        for (const std::wstring& service : test.already)
            EXPECT_TRUE(has_line(person_.logs, service + L" is already Manual.")) << service;
        for (size_t index = 0; index < test.starts.size(); ++index)
            EXPECT_EQ(machine_.value(key_of(std::wstring(1, static_cast<wchar_t>(L'A' + index))),
                                     L"Start"),
                      dword_value(3));
    }
}

// A batch of hundreds that all lost a value: the box names ten, the log all.
TEST(PutBackLines, TheBoxNamesAtMostTenAndCountsTheRest) {
    struct Case {
        size_t lines;
        std::wstring tail; // the box's text after its last named line
    };
    const std::vector<Case> cases = {
        {0, L""}, {1, L""}, {10, L""}, {12, L"\nand 2 more (see the log)"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.lines);
        std::vector<std::wstring> lines;
        for (size_t index = 0; index < test.lines; ++index)
            lines.push_back(L"S" + std::to_wstring(index) + L": put back.");
        std::wstring expected = L"3 of 3 changed.";
        if (!lines.empty())
            expected += L"\n";
        for (size_t index = 0; index < lines.size() && index < 10; ++index)
            expected += L"\n" + lines[index];
        EXPECT_EQ(text_with_put_back_lines(L"3 of 3 changed.", lines), expected + test.tail);
    }
}

// A cancel during the backups or between Start and DelayedAutostart of one
// key: only the backups of keys never written go.
TEST(BackupsOfUnwrittenKeys, KeepThoseOfEveryKeyWrittenTo) {
    const std::vector<KeyBackup> keys = {{key_of(L"A"), PathEnds::exact, L"Start"},
                                         {key_of(L"B"), PathEnds::exact, L"Start"},
                                         {key_of(L"C"), PathEnds::exact, L"Start"}};
    struct Case {
        std::vector<std::wstring> files;
        std::vector<ValueTarget> written_to;
        std::vector<std::wstring> unwritten;
    };
    const std::vector<Case> cases = {
        {{L"a", L"b", L"c"}, {}, {L"a", L"b", L"c"}},
        {{L"a", L"b", L"c"}, {{key_of(L"A"), L"Start", PathEnds::exact}}, {L"b", L"c"}},
        // Start of B written, its DelayedAutostart not: B's backup stays.
        {{L"a", L"b", L"c"},
         {{key_of(L"a"), L"Start", PathEnds::exact}, {key_of(L"B"), L"Start", PathEnds::exact}},
         {L"c"}},
        // The backups themselves were cancelled after two.
        {{L"a", L"b"}, {{key_of(L"A"), L"DelayedAutostart", PathEnds::exact}}, {L"b"}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(backups_of_unwritten_keys(keys, test.files, test.written_to), test.unwritten);
}

// A manager that drops a value it never knew, a hand that changes the key
// during a write, a value that cannot be put back: what the write lost is
// put back from what was read before it, and named in the log and the box.
TEST_F(RunnerCountsTest, WhatAWriteLostElsewhereInTheKeyIsPutBackAndNamed) {
    const WholeNumber disabled = WholeNumber::from_unsigned(4);
    struct Case {
        const char* name;
        std::vector<std::wstring> services;
        bool known_to_manager;
        std::function<void(MemoryComputer&)> arrange;
        ChangeStatus status;
        std::vector<std::wstring> logged;
        std::wstring box;
        bool description_back;
    };
    const std::wstring updated = std::wstring(REGISTRY_UPDATED_TEXT);
    const std::vector<Case> cases = {
        {"the manager drops Description",
         {L"A"},
         true,
         [](MemoryComputer& machine) { machine.manager_drops = {L"Description"}; },
         ChangeStatus::done,
         {L"A: Windows' Service Control Manager removed Description; it was put back."},
         L"info Registry updated: " + updated +
             L"\n\nA: Windows' Service Control Manager removed Description; it was put back.",
         true},
        {"the manager drops two values of each of two services",
         {L"A", L"B"},
         true,
         [](MemoryComputer& machine) {
             machine.manager_drops = {L"Description", L"FailureActions"};
             for (const std::wstring service : {L"A", L"B"})
                 machine.set_dword(key_of(service), L"FailureActions", 1);
         },
         ChangeStatus::done,
         {L"A: Windows' Service Control Manager removed Description and FailureActions; they "
          L"were put back.",
          L"B: Windows' Service Control Manager removed Description and FailureActions; they "
          L"were put back."},
         L"info Start types changed: 2 of 2 changed.\n\nA: Windows' Service Control Manager "
         L"removed Description and FailureActions; they were put back.\nB: Windows' Service "
         L"Control Manager removed Description and FailureActions; they were put back.",
         true},
        {"another hand changes Description during a registry write",
         {L"A"},
         false,
         [](MemoryComputer& machine) {
             machine.after_each_write = [](MemoryComputer& held, const ValueTarget& target) {
                 if (target.name == L"Start")
                     held.set(target.path, L"Description", text_value(L"other"));
             };
         },
         ChangeStatus::done,
         {L"A: Description was changed during the write; it was put back."},
         L"info Registry updated: " + updated +
             L"\n\nA: Description was changed during the write; it was put back.",
         true},
        {"Description cannot be put back",
         {L"A"},
         true,
         [](MemoryComputer& machine) {
             machine.manager_drops = {L"Description"};
             machine.failing_writes = {key_of(L"A") + L"\\Description"};
         },
         ChangeStatus::failed,
         {L"Write failed: A: Windows' Service Control Manager removed Description; it could not "
          L"be put back: Access is denied."},
         L"error Write failed: A: Windows' Service Control Manager removed Description; it could "
         L"not be put back: Access is denied.",
         false},
        {"nothing else in the key changes",
         {L"A"},
         true,
         [](MemoryComputer&) {},
         ChangeStatus::done,
         {},
         L"info Registry updated: " + updated,
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        machine_ = MemoryComputer();
        person_ = ScriptedFrontEnd();
        for (const std::wstring& service : test.services) {
            add_service(service, 3);
            if (test.known_to_manager)
                machine_.manager[service] = ManagerStartType{3, false};
        }
        test.arrange(machine_);
        const ChangeOutcome outcome = run(set_start_plan(test.services, disabled));
        EXPECT_EQ(outcome.status, test.status);
        for (const std::wstring& line : test.logged)
            EXPECT_TRUE(has_line(person_.logs, line)) << line;
        if (test.logged.empty())
            for (const std::wstring& line : person_.logs)
                EXPECT_EQ(line.find(L"put back"), std::wstring::npos) << line;
        EXPECT_EQ(boxes(), std::vector<std::wstring>{test.box});
        for (const std::wstring& service : test.services) {
            EXPECT_EQ(machine_.value(key_of(service), L"Description"),
                      test.description_back
                          ? std::optional<StoredValue>(text_value(L"What " + service + L" does"))
                          : std::nullopt)
                << service;
            EXPECT_EQ(machine_.value(key_of(service), L"Start"), dword_value(4)) << service;
        }
    }
}

// A restore imports the file's values, then gives the start type to the
// manager, which drops Description: the restore puts back the file's
// Description and says so.
TEST_F(RunnerCountsTest, ARestoreThroughTheManagerPutsBackWhatItDropped) {
    add_service(L"A", 3);
    machine_.manager[L"A"] = ManagerStartType{3, false};
    machine_.manager_drops = {L"Description"};
    ChangePlan restore;
    restore.kind = ChangeKind::restore;
    restore.restored_key = key_of(L"A");
    restore.source_file = L"A.reg";
    restore.restore_preview = L"Restore?";
    restore.changes.push_back(
        {ValueTarget{key_of(L"A"), L"Start", PathEnds::exact}, dword_value(4), {}, {}});
    restore.changes.push_back({ValueTarget{key_of(L"A"), L"Description", PathEnds::exact},
                               text_value(L"From the file"),
                               {},
                               {}});
    const ChangeOutcome outcome = run(restore);
    EXPECT_EQ(outcome.status, ChangeStatus::done);
    const std::wstring line =
        L"A: Windows' Service Control Manager removed Description; it was put back.";
    EXPECT_TRUE(has_line(person_.logs, line));
    EXPECT_EQ(boxes(), std::vector<std::wstring>{L"info Restored: The key " + key_of(L"A") +
                                                 L" was restored from:\nA.reg\n\n" + line});
    // The file's Description, as the import left it before the manager dropped it.
    EXPECT_EQ(machine_.value(key_of(L"A"), L"Description"), text_value(L"From the file"));
    EXPECT_EQ(machine_.value(key_of(L"A"), L"Start"), dword_value(4));
}

} // namespace
