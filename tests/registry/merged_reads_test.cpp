// The calls that answer several questions at once, read from the prefix's
// registry and Service Control Manager by the real computer: many values
// answer as each read alone would, the targets of one key read in one pass
// included, and the manager's start types keep their order around a service
// it does not know.
#include "support/registered_service.h"
#include "support/registry_fixture.h"
#include "system/local_computer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

namespace {

LocalComputer this_computer() {
    return LocalComputer(LocalComputerHooks{[] { return true; }, {}});
}

std::wstring upper(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t letter) { return static_cast<wchar_t>(std::towupper(letter)); });
    return text;
}

// What read_values promises for one target: read_value's answer, or nothing
// at all when it throws.
std::optional<std::optional<StoredValue>> read_alone(LocalComputer& computer,
                                                     const ValueTarget& target) {
    try {
        return computer.read_value(target);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

TEST(MergedReads, ManyValuesAnswerAsEachReadAloneWouldThoseOfOneKeyIncluded) {
    const TestKey key = TestKey::under_current_user(L"MergedReads");
    key.set_dword(L"Number", 7);
    key.set_text(L"Text", L"seven");
    key.set_multi_text(L"Items", {L"a", L"b"});
    for (int index = 0; index < 6; ++index)
        key.set_dword(L"More" + std::to_wstring(index), static_cast<DWORD>(index));
    const std::wstring missing_key = key.path() + L"\\NoSuchSubkey";
    // A run of one key's targets as long as a restore's (read in one pass),
    // one in a key that does not exist, and short runs (read one by one).
    std::vector<ValueTarget> targets = {
        {key.path(), L"Number", PathEnds::exact},
        {key.path(), L"NoSuchValue", PathEnds::exact}, // the key has no such value
        {upper(key.path()), L"text", PathEnds::exact}, // one key in other letter case
        {key.path(), L"Items", PathEnds::exact},
    };
    for (int index = 0; index < 6; ++index)
        targets.push_back({key.path(), L"More" + std::to_wstring(index), PathEnds::exact});
    const size_t first_missing = targets.size();
    for (const wchar_t* name : {L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H", L"I"})
        targets.push_back({missing_key, name, PathEnds::exact});
    targets.push_back(
        {L"HKLM\\SYSTEM\\CurrentControlSet\\Services\\Spooler", L"Start", PathEnds::exact});
    targets.push_back({missing_key, L"Number", PathEnds::exact});
    targets.push_back({key.path(), L"Number", PathEnds::exact});
    targets.push_back({key.path(), L"NoSuchValue", PathEnds::exact});

    LocalComputer computer = this_computer();
    const std::vector<std::optional<std::optional<StoredValue>>> together =
        computer.read_values(targets);
    ASSERT_EQ(together.size(), targets.size());
    for (size_t index = 0; index < targets.size(); ++index) {
        SCOPED_TRACE(testing::Message() << "target " << index);
        EXPECT_EQ(together[index], read_alone(computer, targets[index]));
    }
    // What the comparison above stands on: values, a missing value, a missing key.
    ASSERT_TRUE(together[0] && *together[0]);
    EXPECT_EQ((*together[0])->bytes, dword_value(7).bytes);
    ASSERT_TRUE(together[1]);
    EXPECT_FALSE(*together[1]);
    ASSERT_TRUE(together[2] && *together[2]);
    EXPECT_FALSE(together[first_missing]) << "a key that does not exist cannot be read";
    EXPECT_FALSE(together[targets.size() - 3]);
}

TEST(MergedReads, TheManagersStartTypesKeepTheirOrderAroundAServiceItDoesNotKnow) {
    RegisteredService manual(L"ZzMergedManual");
    RegisteredService disabled(L"ZzMergedDisabled");
    LocalComputer computer = this_computer();
    ASSERT_EQ(computer
                  .set_start_type_through_manager(L"ZzMergedDisabled", ManagerSetting::start_type,
                                                  SERVICE_DISABLED)
                  .answer,
              ManagerAnswer::applied);
    const std::vector<std::wstring> services = {L"ZzMergedManual", L"DorvanelNoSuchService",
                                                L"ZzMergedDisabled"};
    for (UnaskedService unasked : {UnaskedService::fails, UnaskedService::gets_nothing}) {
        SCOPED_TRACE(unasked == UnaskedService::fails ? "fails" : "gets nothing");
        const std::vector<std::optional<ManagerStartType>> types =
            computer.start_types_in_manager(services, unasked);
        ASSERT_EQ(types.size(), services.size());
        ASSERT_TRUE(types[0]);
        EXPECT_EQ(types[0]->start, manual.start_type_in_manager());
        EXPECT_EQ(types[0]->start, static_cast<std::uint32_t>(SERVICE_DEMAND_START));
        EXPECT_FALSE(types[1]) << "a service the manager does not know has no start type there";
        ASSERT_TRUE(types[2]);
        EXPECT_EQ(types[2]->start, disabled.start_type_in_manager());
        EXPECT_EQ(types[2]->start, static_cast<std::uint32_t>(SERVICE_DISABLED));
    }
    // One service alone: a vanished one is nothing, not a failure.
    EXPECT_EQ(start_type_in_manager(computer, L"DorvanelNoSuchService"), std::nullopt);
    const std::optional<ManagerStartType> alone =
        start_type_in_manager(computer, L"ZzMergedDisabled");
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->start, static_cast<std::uint32_t>(SERVICE_DISABLED));
}

} // namespace
