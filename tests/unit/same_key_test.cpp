// The one rule for "same key" and "same value": the path as the machine
// would open it (root and subkey), names compared as the registry compares
// them. Then the runner grouping a command's values by key with it.
#include "core/change_runner.h"
#include "memory_computer.h"
#include "registry_data/value_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TargetPair {
    const char* what;
    ValueTarget left;
    ValueTarget right;
    bool same_key;
    bool same_value;
};

const std::vector<TargetPair>& target_pairs() {
    static const std::vector<TargetPair> pairs = {
        {"a root's long and short names",
         {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zz", L"X", PathEnds::exact},
         {L"HKLM\\SOFTWARE\\Zz", L"X", PathEnds::exact},
         true,
         true},
        {"the subkey and the value name in another case",
         {L"HKLM\\SOFTWARE\\Zz", L"Start", PathEnds::exact},
         {L"hklm\\software\\ZZ", L"START", PathEnds::exact},
         true,
         true},
        {"another value of the same key",
         {L"HKLM\\SOFTWARE\\Zz", L"X", PathEnds::exact},
         {L"HKLM\\SOFTWARE\\Zz", L"Y", PathEnds::exact},
         true,
         false},
        {"the same subkey under another root",
         {L"HKLM\\SOFTWARE\\Zz", L"X", PathEnds::exact},
         {L"HKCU\\SOFTWARE\\Zz", L"X", PathEnds::exact},
         false,
         false},
        // A value name may hold a backslash: key A with value "B\C" is not
        // key A\B with value C.
        {"a backslash in the value name",
         {L"HKLM\\SOFTWARE\\A", L"B\\C", PathEnds::exact},
         {L"HKLM\\SOFTWARE\\A\\B", L"C", PathEnds::exact},
         false,
         false},
        // Names the registry holds apart: only each unit upper-cased alone.
        {"sharp s and SS",
         {L"HKLM\\SOFTWARE\\Stra\u00DFe", L"X", PathEnds::exact},
         {L"HKLM\\SOFTWARE\\STRASSE", L"X", PathEnds::exact},
         false,
         false},
        {"a typed path trimmed, beside the exact one",
         {L" HKLM/SOFTWARE/Zz ", L"X", PathEnds::trimmed},
         {L"HKLM\\SOFTWARE\\Zz", L"X", PathEnds::exact},
         true,
         true},
        {"a selected path keeps its trailing blank",
         {L"HKLM\\SOFTWARE\\Zz ", L"X", PathEnds::exact},
         {L"HKLM\\SOFTWARE\\Zz", L"X", PathEnds::exact},
         false,
         false},
        {"a path no machine opens is only itself",
         {L"Nowhere\\Zz", L"X", PathEnds::exact},
         {L"Nowhere\\Zz", L"X", PathEnds::exact},
         true,
         true},
        {"a path no machine opens is no key that opens",
         {L"Nowhere\\Zz", L"X", PathEnds::exact},
         {L"HKLM\\Nowhere\\Zz", L"X", PathEnds::exact},
         false,
         false},
    };
    return pairs;
}

TEST(SameKeyTest, TargetsNameOneKeyAndOneValueByOneRule) {
    for (const TargetPair& pair : target_pairs()) {
        SCOPED_TRACE(pair.what);
        EXPECT_EQ(same_key(pair.left, pair.right), pair.same_key);
        EXPECT_EQ(same_key(pair.right, pair.left), pair.same_key);
        EXPECT_EQ(same_value(pair.left, pair.right), pair.same_value);
        // The identities group exactly as the comparisons decide.
        EXPECT_EQ(key_identity(pair.left) == key_identity(pair.right), pair.same_key);
        EXPECT_EQ(value_identity(pair.left) == value_identity(pair.right), pair.same_value);
    }
}

// Two values of one key, spelt with two names of its root: one backup of the
// key, and No to a value changed since the confirmation leaves the whole key
// as it is while the other key is written. (The computer in memory holds
// each spelling apart, so a runner that grouped by spelling would write the
// second value.)
TEST(SameKeyTest, TheRunnerGroupsAKeysValuesHoweverItsPathIsSpelt) {
    const std::wstring long_name = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zz";
    const std::wstring short_name = L"HKLM\\software\\zz";
    const std::wstring other = L"HKLM\\SOFTWARE\\Other";
    MemoryComputer machine;
    ScriptedFrontEnd person;
    machine.set_dword(long_name, L"X", 1);
    machine.set_dword(short_name, L"Y", 1);
    machine.set_dword(other, L"Z", 1);
    machine.after_backups = [&](MemoryComputer& m) { m.set_dword(long_name, L"X", 9); };
    person.answers = {true, false}; // Yes to the write, No to writing the changed value
    ChangePlan plan;
    plan.kind = ChangeKind::put_back;
    plan.changes = {{{long_name, L"X", PathEnds::exact}, dword_value(2), {}, {}},
                    {{short_name, L"Y", PathEnds::exact}, dword_value(2), {}, {}},
                    {{other, L"Z", PathEnds::exact}, dword_value(2), {}, {}}};
    ChangeRunner runner(machine, person);

    const ChangeOutcome outcome = runner.run(plan);

    EXPECT_EQ(outcome.status, ChangeStatus::partial);
    EXPECT_EQ(machine.backups(),
              (std::vector<std::wstring>{L"backup " + long_name, L"backup " + other}));
    EXPECT_EQ(machine.writes(), std::vector<std::wstring>{L"write " + other + L"\\Z"});
    EXPECT_EQ(machine.value(long_name, L"X"), dword_value(9));
    EXPECT_EQ(machine.value(short_name, L"Y"), dword_value(1));
    ASSERT_EQ(outcome.failed.size(), 2u);
}

} // namespace
