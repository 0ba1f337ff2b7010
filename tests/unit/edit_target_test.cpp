// The value editor's target without a window: a path a table selection wrote
// names that key exactly, spaces and all; a typed path is trimmed.
#include "core/edit_target.h"

#include <gtest/gtest.h>

namespace {

constexpr wchar_t SPACED_KEY[] =
    L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\ Spaced ";

TEST(EditTarget, ASelectedServicesPathIsItsKeyExactlyUntilTheFieldChanges) {
    EditTarget edit;
    EXPECT_EQ(edit.select_service(L" Spaced "), SPACED_KEY);
    struct Case {
        std::wstring path;
        std::wstring name;
        ValueTarget target;
    };
    const std::vector<Case> cases{
        // As the selection wrote it: the key's own name, its spaces kept.
        {SPACED_KEY, L" Start ", ValueTarget{SPACED_KEY, L"Start", PathEnds::exact}},
        // Typed over, even by one space: the path as typed, trimmed.
        {std::wstring(SPACED_KEY) + L" ", L"Start",
         ValueTarget{L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\ Spaced", L"Start",
                     PathEnds::trimmed}},
        {L"  HKLM\\Software  ", L"Value",
         ValueTarget{L"HKLM\\Software", L"Value", PathEnds::trimmed}},
    };
    for (const Case& c : cases) {
        const ValueTarget target = edit.target(c.path, c.name);
        EXPECT_EQ(target.path, c.target.path) << c.path;
        EXPECT_EQ(target.name, c.target.name) << c.path;
        EXPECT_EQ(target.ends, c.target.ends) << c.path;
    }
}

TEST(EditTarget, NothingSelectedYetLeavesEveryPathTrimmed) {
    const EditTarget edit;
    EXPECT_EQ(edit.target(L"", L"").ends, PathEnds::trimmed);
    EXPECT_EQ(edit.target(SPACED_KEY, L"Start").path,
              L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\ Spaced");
}

TEST(EditTarget, OnlyAnotherRowIsReadAgain) {
    EditTarget edit;
    EXPECT_FALSE(edit.select_row(std::nullopt)); // nothing selected, as at the start
    EXPECT_TRUE(edit.select_row(7));
    EXPECT_FALSE(edit.select_row(7)); // the same row clicked again
    EXPECT_TRUE(edit.select_row(8));
    EXPECT_TRUE(edit.select_row(std::nullopt));
    EXPECT_TRUE(edit.select_row(8)); // selected again after none
}

// After a listing read elsewhere: the value line is read again only when it
// shows a value of one of the services that changed.
TEST(EditTarget, TheValueLineFollowsOnlyTheKeysOfTheServicesChanged) {
    ServiceMatch spooler;
    spooler.key = L"Spooler";
    const std::vector<ServiceMatch> changed{spooler};
    struct Case {
        ValueTarget shown;
        bool follows;
    };
    const std::vector<Case> cases{
        {ValueTarget{L"HKLM\\SYSTEM\\CurrentControlSet\\Services\\SPOOLER", L"Start",
                     PathEnds::trimmed},
         true}, // the root abbreviated, the letter case another
        {ValueTarget{L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Spooler", L"",
                     PathEnds::exact},
         true},
        {ValueTarget{L"HKLM\\SYSTEM\\CurrentControlSet\\Services\\Spooler\\Parameters", L"Start",
                     PathEnds::trimmed},
         false}, // a subkey is another key
        {ValueTarget{L"HKLM\\SYSTEM\\CurrentControlSet\\Services\\Spooler2", L"Start",
                     PathEnds::trimmed},
         false},
        {ValueTarget{L"", L"Start", PathEnds::trimmed}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names_key_of_any(c.shown, changed), c.follows) << c.shown.path;
    EXPECT_FALSE(names_key_of_any(cases[0].shown, {}));
}

} // namespace
