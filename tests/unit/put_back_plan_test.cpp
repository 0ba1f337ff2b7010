#include "core/put_back_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// One written value as "{service}\{name}={number}".
std::vector<std::wstring> written(const ChangePlan& plan) {
    const std::wstring prefix(SERVICES_SECTION_PREFIX);
    std::vector<std::wstring> lines;
    for (const ValueChange& change : plan.changes) {
        EXPECT_EQ(change.target.path.substr(0, prefix.size()), prefix);
        EXPECT_EQ(change.target.ends, PathEnds::exact);
        const std::vector<std::uint8_t>& bytes = change.new_value->bytes;
        EXPECT_EQ(change.new_value->type, stored_type::dword);
        EXPECT_EQ(bytes.size(), 4u);
        const std::uint32_t number =
            bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        lines.push_back(change.target.path.substr(prefix.size()) + L"\\" + change.target.name +
                        L"=" + std::to_wstring(number));
    }
    return lines;
}

TEST(PutBackPlan, WritesOnlyWhatDiffersUnderTheNameUsedHere) {
    struct Case {
        const char* what;
        ServiceStartType in_file;
        CurrentStartType now;
        std::vector<std::wstring> expected;
    };
    const std::vector<Case> cases = {
        {"start only", {L"svc", 4, std::nullopt}, {L"Svc", 3, std::nullopt}, {L"Svc\\Start=4"}},
        {"start differs, delayed the same", {L"Svc", 2, 1}, {L"Svc", 3, 1}, {L"Svc\\Start=2"}},
        {"delayed only", {L"Svc", 2, 0}, {L"Svc", 2, 1}, {L"Svc\\DelayedAutostart=0"}},
        {"delayed missing now",
         {L"Svc", 2, 1},
         {L"Svc", 2, std::nullopt},
         {L"Svc\\DelayedAutostart=1"}},
        {"both", {L"Svc", 2, 1}, {L"Svc", 4, 0}, {L"Svc\\Start=2", L"Svc\\DelayedAutostart=1"}},
        {"delayed absent from the file stays",
         {L"Svc", 3, std::nullopt},
         {L"Svc", 2, 1},
         {L"Svc\\Start=3"}},
        {"no start now",
         {L"Svc", 0xFFFFFFFFu, std::nullopt},
         {L"Svc", std::nullopt, std::nullopt},
         {L"Svc\\Start=4294967295"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const ChangePlan plan = put_back_plan({{test.in_file, test.now}}, L"file.reg");
        EXPECT_EQ(plan.kind, ChangeKind::put_back);
        EXPECT_EQ(plan.source_file, L"file.reg");
        EXPECT_EQ(written(plan), test.expected);
    }
    EXPECT_TRUE(put_back_plan({}, L"file.reg").changes.empty());
}

TEST(PutBackPlan, KeepsTheOrderOfTheDifferences) {
    const ChangePlan plan = put_back_plan(
        {{{L"B", 4, std::nullopt}, {L"B", 3, std::nullopt}}, {{L"A", 2, 1}, {L"A", 3, 0}}}, L"f");
    EXPECT_EQ(written(plan),
              (std::vector<std::wstring>{L"B\\Start=4", L"A\\Start=2", L"A\\DelayedAutostart=1"}));
}

TEST(MergeStartTypes, ALaterFileWinsAtTheFirstPlace) {
    const std::vector<ServiceStartType> merged = merge_start_types({
        {{L"Alpha", 2, std::nullopt}, {L"Beta", 3, std::nullopt}},
        {{L"ALPHA", 4, 1}, {L"Gamma", 2, std::nullopt}},
    });
    EXPECT_EQ(merged,
              (std::vector<ServiceStartType>{
                  {L"ALPHA", 4, 1}, {L"Beta", 3, std::nullopt}, {L"Gamma", 2, std::nullopt}}));
}

} // namespace
