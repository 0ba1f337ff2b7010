#include "core/restore_plan.h"
#include "core/change_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::literals;

constexpr wchar_t SERVICE_KEY[] = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Svc";

RegFile parse(std::wstring_view body) {
    return parse_reg_text(L"Windows Registry Editor Version 5.00\r\n\r\n" + std::wstring(body));
}

RegFileSection section_of(std::wstring_view lines, std::wstring_view key = SERVICE_KEY) {
    return parse(L"[" + std::wstring(key) + L"]\r\n" + std::wstring(lines)).sections.at(0);
}

StoredValue sz(std::wstring_view text) {
    StoredValue value{stored_type::sz, {}};
    for (wchar_t c : text) {
        value.bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        value.bytes.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
    }
    value.bytes.insert(value.bytes.end(), {0, 0});
    return value;
}

struct Expected {
    RestoreChangeKind kind;
    std::wstring name;
    std::optional<StoredValue> now;
    std::optional<StoredValue> in_file;
};

struct PlanCase {
    const char* what;
    std::wstring lines;
    std::optional<std::vector<NamedStoredValue>> now;
    std::vector<Expected> changes;
    std::vector<std::wstring> left_alone;
    bool created = false;
};

std::vector<PlanCase> plan_cases() {
    using K = RestoreChangeKind;
    return {
        {"same data: nothing differs",
         L"\"Start\"=dword:00000003\r\n",
         std::vector<NamedStoredValue>{{L"START", dword_value(3)}},
         {},
         {}},
        {"changed, added, and a value the file does not name",
         L"\"Start\"=dword:00000004\r\n\"New\"=\"x\"\r\n",
         std::vector<NamedStoredValue>{{L"Start", dword_value(2)}, {L"Other", dword_value(1)}},
         {{K::changed, L"Start", dword_value(2), dword_value(4)},
          {K::added, L"New", std::nullopt, sz(L"x")}},
         {L"Other"}},
        {"a deleted value is deleted, never also left alone",
         L"\"Start\"=-\r\n\"Gone\"=-\r\n",
         std::vector<NamedStoredValue>{{L"Start", dword_value(3)}, {L"Kept", dword_value(1)}},
         {{K::deleted, L"Start", dword_value(3), std::nullopt}},
         {L"Kept"}},
        {"a type change alone is a change",
         L"\"Start\"=hex(b):03,00,00,00,00,00,00,00\r\n",
         std::vector<NamedStoredValue>{{L"Start", dword_value(3)}},
         {{K::changed, L"Start", dword_value(3),
           StoredValue{stored_type::qword, {3, 0, 0, 0, 0, 0, 0, 0}}}},
         {}},
        // Names the registry holds apart stay apart: each is compared with its own data.
        {"sharp s and SS are two values",
         L"\"Wert\u00DF\"=dword:00000001\r\n\"WertSS\"=dword:00000002\r\n",
         std::vector<NamedStoredValue>{{L"WertSS", dword_value(2)},
                                       {L"Wert\u00DF", dword_value(1)}},
         {},
         {}},
        {"Kelvin sign and K are two values",
         L"\"\u212A\"=dword:00000001\r\n",
         std::vector<NamedStoredValue>{{L"K", dword_value(1)}},
         {{K::added, L"\u212A", std::nullopt, dword_value(1)}},
         {L"K"}},
        {"a later line for the same name wins, as in an import",
         L"\"Start\"=dword:00000004\r\n\"START\"=-\r\n\"x\"=-\r\n\"X\"=dword:00000001\r\n",
         std::vector<NamedStoredValue>{{L"Start", dword_value(4)}},
         {{K::deleted, L"Start", dword_value(4), std::nullopt},
          {K::added, L"x", std::nullopt, dword_value(1)}},
         {}},
        {"a missing key is created, with every value added",
         L"\"Start\"=dword:00000004\r\n\"Gone\"=-\r\n",
         std::nullopt,
         {{K::added, L"Start", std::nullopt, dword_value(4)}},
         {},
         true},
        {"a missing key with no values is still created", L"", std::nullopt, {}, {}, true},
    };
}

TEST(RestorePlan, ChangesDeletionsAndValuesLeftAlone) {
    for (const PlanCase& test : plan_cases()) {
        SCOPED_TRACE(test.what);
        const RegFileSection section = section_of(test.lines);
        const RestorePlan plan = plan_restore(section, test.now);
        EXPECT_EQ(plan.key, SERVICE_KEY);
        EXPECT_EQ(plan.key_will_be_created, test.created);
        EXPECT_FALSE(plan.outside_services_key);
        ASSERT_EQ(plan.changes.size(), test.changes.size());
        for (size_t index = 0; index < test.changes.size(); ++index) {
            const RestoreChange& change = plan.changes[index];
            const Expected& expected = test.changes[index];
            EXPECT_EQ(change.kind, expected.kind) << index;
            EXPECT_EQ(change.name, expected.name) << index;
            EXPECT_EQ(change.now, expected.now) << index;
            EXPECT_EQ(change.in_file, expected.in_file) << index;
        }
        EXPECT_EQ(plan.left_alone, test.left_alone);
        EXPECT_EQ(plan.nothing_differs(), test.changes.empty() && !test.created);
    }
}

TEST(RestorePlan, KeysOutsideTheServicesKeyAreMarked) {
    const struct {
        const wchar_t* key;
        bool within;
    } cases[] = {
        {SERVICE_KEY, true},
        {L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services", true},
        {L"HKLM\\system\\currentcontrolset\\SERVICES\\Svc\\Parameters", true},
        {L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\ServicesX\\Svc", false},
        {L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Servi\u017Fes\\Svc", false},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Svc", false},
        {L"HKEY_CURRENT_USER\\SYSTEM\\CurrentControlSet\\Services\\Svc", false},
        {L"HKEY_NOWHERE\\SYSTEM\\CurrentControlSet\\Services\\Svc", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(test.key)));
        EXPECT_EQ(is_within_services_key(test.key), test.within);
        const RestorePlan plan = plan_restore(section_of(L"", test.key), std::nullopt);
        EXPECT_EQ(plan.outside_services_key, !test.within);
    }
}

TEST(RestorePlan, OnlyAFileOfExactlyOneKeyCanBeRestored) {
    const struct {
        const char* what;
        std::wstring body;
        RestoreFileKind kind;
        std::wstring refusal; // empty for one_key
    } cases[] = {
        {"one key", L"[HKEY_CURRENT_USER\\A]\r\n\"v\"=-\r\n", RestoreFileKind::one_key, L""},
        {"no key", L"; nothing\r\n", RestoreFileKind::no_key,
         L"The file F.reg holds no registry key to restore."},
        {"one key deleted", L"[-HKEY_CURRENT_USER\\A]\r\n", RestoreFileKind::key_deletions,
         L"The file F.reg holds no values to restore: it only deletes the key:\n"
         L"HKEY_CURRENT_USER\\A\n\nThis program restores a key's values; it does not delete keys."},
        {"two keys deleted", L"[-HKEY_CURRENT_USER\\A]\r\n[-HKEY_CURRENT_USER\\B]\r\n",
         RestoreFileKind::key_deletions,
         L"The file F.reg holds no values to restore: it only deletes these keys:\n"
         L"HKEY_CURRENT_USER\\A\nHKEY_CURRENT_USER\\B\n\nThis program restores a key's values; "
         L"it does not delete keys."},
        {"a key and a deletion", L"[HKEY_CURRENT_USER\\A]\r\n[-HKEY_CURRENT_USER\\B]\r\n",
         RestoreFileKind::several_keys,
         L"The file must hold exactly one registry key to restore; F.reg holds 2."},
        // A section hidden after a lone CR on a comment line counts too.
        {"a hidden second key",
         L"[HKEY_CURRENT_USER\\A]\r\n; x\r[HKEY_LOCAL_MACHINE\\SOFTWARE\\B]\r\n",
         RestoreFileKind::several_keys,
         L"The file must hold exactly one registry key to restore; F.reg holds 2."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const RegFile file = parse(test.body);
        const RestoreFileContents contents = classify_restore_file(file);
        EXPECT_EQ(contents.kind, test.kind);
        if (test.kind == RestoreFileKind::one_key)
            EXPECT_EQ(contents.section, &file.sections[0]);
        else
            EXPECT_EQ(restore_refusal_text(contents, L"F.reg"), test.refusal);
    }
}

} // namespace

namespace {

struct ProblemCase {
    const char* what;
    std::wstring key;
    std::wstring lines;
    std::optional<std::wstring> problem;
};

class RestoreSectionProblem : public testing::TestWithParam<ProblemCase> {};

TEST_P(RestoreSectionProblem, IsNamedInThePreview) {
    EXPECT_EQ(restore_section_problem(section_of(GetParam().lines, GetParam().key)),
              GetParam().problem);
}

const std::wstring SERVICES = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services";

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreSectionProblem,
    testing::Values(
        ProblemCase{
            "sound", SERVICE_KEY,
            L"\"Start\"=dword:00000004\r\n\"Q\"=hex(b):01,00,00,00,00,00,00,00\r\n\"Gone\"=-\r\n",
            std::nullopt},
        ProblemCase{
            "dots_in_the_key", SERVICES + L"\\..\\..\\SOFTWARE\\Evil", L"\"Start\"=dword:4\r\n",
            L"the key " + SERVICES +
                L"\\..\\..\\SOFTWARE\\Evil has the part \"..\", which the registry takes as the "
                L"name of a key, not as a step to another key."},
        ProblemCase{
            "one_dot", SERVICES + L"\\.\\Svc", L"",
            L"the key " + SERVICES +
                L"\\.\\Svc has the part \".\", which the registry takes as the name of a key, not "
                L"as a step to another key."},
        ProblemCase{"empty_part", SERVICES + L"\\\\Svc", L"",
                    L"the key " + SERVICES +
                        L"\\\\Svc has an empty part (two backslashes in a row, or one at an end)."},
        ProblemCase{"dots_inside_a_name_are_fine", SERVICES + L"\\My..Service.", L"", std::nullopt},
        ProblemCase{"short_dword", SERVICE_KEY, L"\"Start\"=hex(4):04,00\r\n",
                    L"its value Start is a REG_DWORD of 2 bytes, and a REG_DWORD holds exactly 4."},
        ProblemCase{
            "long_dword_default", SERVICE_KEY, L"@=hex(4):04,00,00,00,00\r\n",
            L"its value (Default) is a REG_DWORD of 5 bytes, and a REG_DWORD holds exactly 4."},
        ProblemCase{"short_qword", SERVICE_KEY, L"\"Q\"=hex(b):01\r\n",
                    L"its value Q is a REG_QWORD of 1 byte, and a REG_QWORD holds exactly 8."},
        // Refused before the preview: the import would write another key, or nothing.
        ProblemCase{"slash_in_the_key", SERVICES + L"\\A/B", L"\"Start\"=dword:00000004\r\n",
                    L"the key " + SERVICES +
                        L"\\A/B holds a \"/\", which the import would not keep in the key's name: "
                        L"it would write another key than the one named."},
        ProblemCase{"nul_in_a_value_name", SERVICE_KEY,
                    std::wstring(L"\"A\0B\"=dword:00000001\r\n"sv),
                    L"its value name A<U+0000>B holds a NUL character, which no line of a .reg "
                    L"file can carry, so no import can write it."},
        ProblemCase{"line_break_in_a_value_name", SERVICE_KEY, L"\"A\\nB\"=dword:00000001\r\n",
                    L"its value name A<U+000A>B holds a line break, which no line of a .reg file "
                    L"can carry, so no import can write it."}),
    [](const testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.what); });

// A backup this program made restores what it holds, odd lengths included;
// the names no import can carry are refused whoever made the file.
TEST(RestoreSectionProblem, OddLengthsPassOnlyInTheProgramsOwnBackups) {
    const RegFileSection odd =
        section_of(L"\"Q5\"=hex(b):01,02,03,04,05\r\n\"D3\"=hex(4):01,02,03\r\n");
    EXPECT_EQ(restore_section_problem(odd, RestoreFileOrigin::elsewhere),
              L"its value Q5 is a REG_QWORD of 5 bytes, and a REG_QWORD holds exactly 8.");
    EXPECT_EQ(restore_section_problem(odd, RestoreFileOrigin::this_program), std::nullopt);
    const RegFileSection slash =
        section_of(L"\"Q5\"=hex(b):01,02,03,04,05\r\n", SERVICE_KEY + std::wstring(L"/x"));
    EXPECT_NE(restore_section_problem(slash, RestoreFileOrigin::this_program), std::nullopt);
}

} // namespace

namespace {

// A file that deletes a service's Start: the plan names the service and the
// preview says what is in effect afterwards; deleting another value, or a
// Start outside a service's own key, says nothing of the kind.
TEST(RestorePlan, ADeletedStartSaysWhatIsInEffectAfterwards) {
    const std::vector<NamedStoredValue> now{
        {L"Start", StoredValue{stored_type::dword, {3, 0, 0, 0}}},
        {L"Type", StoredValue{stored_type::dword, {16, 0, 0, 0}}}};
    RestorePlan plan = plan_restore(section_of(L"\"Start\"=-\r\n"), now);
    ASSERT_EQ(plan.service_losing_start, std::optional<std::wstring>(L"Svc"));
    plan.start_in_manager = 3;
    EXPECT_EQ(restore_preview_text(plan, L"C:\\b.reg"),
              L"This will import:\nC:\\b.reg\n\ninto the key:\n" + plan.key +
                  L"\n\nValues the file deletes: Start\n\nNot in the file, left alone: Type\n\n"
                  L"The file deletes the Start value of Svc. The Service Control Manager keeps "
                  L"using 3 - Manual until Windows restarts. After a restart the service has no "
                  L"Start value, which has no default: Windows documents no start type for a "
                  L"service without one.\n\nContinue?");
    EXPECT_EQ(plan_restore(section_of(L"\"Type\"=-\r\n"), now).service_losing_start, std::nullopt);
    EXPECT_EQ(
        plan_restore(section_of(L"\"Start\"=-\r\n", std::wstring(SERVICE_KEY) + L"\\Sub"), now)
            .service_losing_start,
        std::nullopt);
}

} // namespace
