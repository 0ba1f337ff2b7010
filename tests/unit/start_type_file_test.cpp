#include "core/start_type_file.h"
#include "registry_data/errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Bytes of text in UTF-16LE with a byte-order mark; a code point above the
// basic plane (where wchar_t is 32 bits wide) becomes its surrogate pair.
std::string utf16le_with_bom(std::wstring_view text) {
    std::string bytes = "\xFF\xFE";
    auto unit = [&bytes](std::uint32_t value) {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>(value >> 8);
    };
    for (wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        if (code > 0xFFFF) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
    return bytes;
}

const std::wstring HEADER = L"Windows Registry Editor Version 5.00\r\n\r\n";
const std::wstring SERVICES = L"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

TEST(StartTypeFileWrite, GivesTheTextTheRegToolImports) {
    const std::string bytes = write_start_types_reg({
        {L"Spooler", 2, std::nullopt},
        {L"BITS", 3, 1},
        {L"Big", 0xFFFFFFFEu, 0},
    });
    EXPECT_EQ(bytes,
              utf16le_with_bom(HEADER + SERVICES + L"Spooler]\r\n\"Start\"=dword:00000002\r\n\r\n" +
                               SERVICES + L"BITS]\r\n\"Start\"=dword:00000003\r\n" +
                               L"\"DelayedAutostart\"=dword:00000001\r\n\r\n" + SERVICES +
                               L"Big]\r\n\"Start\"=dword:fffffffe\r\n" +
                               L"\"DelayedAutostart\"=dword:00000000\r\n\r\n"));
}

TEST(StartTypeFileWrite, ReadsBackWhatItWrote) {
    const std::vector<ServiceStartType> services = {
        {L"Spooler", 4, std::nullopt},
        {L"name with ] and \"quotes\" and blanks ", 0, 1},
        {L"\u00C5ngstr\u00F6m", 1, std::nullopt},
        {L"-leading dash", 2, 0},
    };
    EXPECT_EQ(read_start_types_reg(write_start_types_reg(services)), services);
}

TEST(StartTypeFileWrite, RefusesNamesThatWouldNotReadBack) {
    for (const wchar_t* name : {L"", L"Parent\\Child", L"two\r\nlines", L"a\nb"}) {
        SCOPED_TRACE(testing::Message() << name);
        EXPECT_FALSE(can_write_service_section(name));
        EXPECT_THROW(write_start_types_reg({{name, 3, std::nullopt}}), AppError);
    }
    EXPECT_TRUE(can_write_service_section(L"Ordinary_Name-1.0"));
}

struct ReadCase {
    const wchar_t* what;
    std::wstring body; // after the header
    std::vector<ServiceStartType> expected;
    const char* error = nullptr; // part of the message when the file is refused
};

class StartTypeFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(StartTypeFileRead, GivesTheServicesOrTheReason) {
    const ReadCase& test = GetParam();
    const std::string bytes = utf16le_with_bom(HEADER + test.body);
    if (test.error) {
        try {
            read_start_types_reg(bytes);
            ADD_FAILURE() << "no error";
        } catch (const AppError& error) {
            EXPECT_NE(std::string(error.what()).find(test.error), std::string::npos)
                << error.what();
        }
    } else {
        EXPECT_EQ(read_start_types_reg(bytes), test.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartTypeFileRead,
    testing::Values(
        // A one-key backup as the reg tool exports it: other values and subkeys pass by.
        ReadCase{L"one key backup",
                 SERVICES +
                     L"Spooler]\r\n\"DisplayName\"=\"Print Spooler\"\r\n\"Start\"=dword:2\r\n"
                     L"\"Type\"=dword:00000110\r\n\r\n" +
                     SERVICES + L"Spooler\\Security]\r\n\"Start\"=dword:4\r\n",
                 {{L"Spooler", 2, std::nullopt}}},
        ReadCase{
            L"other keys and keys without Start",
            L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Probe]\r\n\"Start\"=dword:4\r\n"
            L"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services]\r\n\"Start\"=dword:4\r\n" +
                SERVICES + L"NoStart]\r\n\"DelayedAutostart\"=dword:1\r\n" + SERVICES +
                L"Kept]\r\n\"start\"=dword:3\r\n",
            {{L"Kept", 3, std::nullopt}}},
        ReadCase{L"root and value names in any case",
                 L"[hkey_local_machine\\system\\currentcontrolset\\services\\Lower]\r\n"
                 L"\"START\"=dword:1\r\n\"delayedautostart\"=dword:1\r\n",
                 {{L"Lower", 1, 1}}},
        ReadCase{L"a later section adds to an earlier one",
                 SERVICES + L"Twice]\r\n\"Start\"=dword:2\r\n" + SERVICES +
                     L"TWICE]\r\n\"DelayedAutostart\"=dword:1\r\n\"Start\"=dword:3\r\n",
                 {{L"Twice", 3, 1}}},
        // The registry keeps these apart (each unit upper-cased on its own),
        // so a file must too: full case folding would merge them.
        ReadCase{L"names only full case folding takes for one",
                 SERVICES + L"ZzStra\u00DFe]\r\n\"Start\"=dword:2\r\n" + SERVICES +
                     L"ZzSTRASSE]\r\n\"Start\"=dword:4\r\n" + SERVICES +
                     L"Zz\u212Aelvin]\r\n\"Start\"=dword:3\r\n" + SERVICES +
                     L"ZzKelvin]\r\n\"Start\"=dword:1\r\n",
                 {{L"ZzStra\u00DFe", 2, std::nullopt},
                  {L"ZzSTRASSE", 4, std::nullopt},
                  {L"Zz\u212Aelvin", 3, std::nullopt},
                  {L"ZzKelvin", 1, std::nullopt}}},
        ReadCase{L"deleted key",
                 L"[-" + SERVICES.substr(1) + L"Gone]\r\n",
                 {},
                 "deletes the key of Gone"},
        ReadCase{L"deleted Start",
                 SERVICES + L"S]\r\n\"Start\"=-\r\n",
                 {},
                 "deletes the Start value of S"},
        ReadCase{L"Start as text",
                 SERVICES + L"S]\r\n\"Start\"=\"2\"\r\n",
                 {},
                 "Start value of S is not a DWORD"},
        ReadCase{L"DelayedAutostart as bytes",
                 SERVICES + L"S]\r\n\"Start\"=dword:2\r\n\"DelayedAutostart\"=hex:01\r\n",
                 {},
                 "DelayedAutostart value of S is not a DWORD"},
        ReadCase{L"no service at all",
                 L"[HKEY_CURRENT_USER\\Software]\r\n\"Start\"=dword:2\r\n",
                 {},
                 "holds no service start type"},
        ReadCase{L"unreadable line", SERVICES + L"S]\r\nStart=2\r\n", {}, "line 4 cannot be read"}),
    [](const testing::TestParamInfo<ReadCase>& info) {
        return "case" + std::to_string(info.index);
    });

TEST(StartTypeFileRead, RefusesBytesThatAreNotARegFile) {
    EXPECT_THROW(read_start_types_reg(""), AppError);
    EXPECT_THROW(read_start_types_reg("Windows Registry Editor Version 5.00\r\n"), AppError);
}

struct CompareCase {
    const wchar_t* what;
    std::vector<ServiceStartType> in_file;
    std::vector<CurrentStartType> now;
    std::vector<std::wstring> differing; // names as spelled here
    std::vector<std::wstring> missing_here;
};

class StartTypeCompare : public testing::TestWithParam<CompareCase> {};

TEST_P(StartTypeCompare, ListsWhatDiffersAndWhatIsMissingHere) {
    const CompareCase& test = GetParam();
    const StartTypeComparison comparison = compare_start_types(test.in_file, test.now);
    std::vector<std::wstring> differing;
    for (const StartTypeDifference& difference : comparison.differing)
        differing.push_back(difference.now.service);
    EXPECT_EQ(differing, test.differing);
    EXPECT_EQ(comparison.missing_here, test.missing_here);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartTypeCompare,
    testing::Values(CompareCase{L"same, differing, missing here, only here",
                                {{L"Same", 2, std::nullopt},
                                 {L"Changed", 4, std::nullopt},
                                 {L"Elsewhere", 3, std::nullopt}},
                                {{L"OnlyHere", 3, std::nullopt},
                                 {L"Changed", 3, std::nullopt},
                                 {L"Same", 2, std::nullopt}},
                                {L"Changed"},
                                {L"Elsewhere"}},
                    CompareCase{
                        L"names match without regard to case; the name here is given",
                        {{L"spooler", 4, std::nullopt}, {L"\u00E5ngstr\u00F6m", 2, std::nullopt}},
                        {{L"Spooler", 2, std::nullopt}, {L"\u00C5NGSTR\u00D6M", 2, std::nullopt}},
                        {L"Spooler"},
                        {}},
                    CompareCase{L"names only full case folding takes for one are two services",
                                {{L"ZzStra\u00DFe", 2, std::nullopt},
                                 {L"ZzSTRASSE", 4, std::nullopt},
                                 {L"Zz\u212Aelvin", 3, std::nullopt},
                                 {L"ZzKelvin", 1, std::nullopt}},
                                {{L"ZzSTRASSE", 4, std::nullopt},
                                 {L"ZzStra\u00DFe", 2, std::nullopt},
                                 {L"ZzKelvin", 1, std::nullopt},
                                 {L"Zz\u212Aelvin", 3, std::nullopt}},
                                {},
                                {}},
                    CompareCase{L"no Start here differs from any",
                                {{L"Bare", 0, std::nullopt}},
                                {{L"Bare", std::nullopt, std::nullopt}},
                                {L"Bare"},
                                {}},
                    CompareCase{L"DelayedAutostart only counts when the file holds one",
                                {{L"FileHas", 2, 1},
                                 {L"FileLacks", 2, std::nullopt},
                                 {L"MissingNow", 2, 0},
                                 {L"Equal", 2, 1}},
                                {{L"FileHas", 2, 0},
                                 {L"FileLacks", 2, 1},
                                 {L"MissingNow", 2, std::nullopt},
                                 {L"Equal", 2, 1}},
                                {L"FileHas", L"MissingNow"},
                                {}}),
    [](const testing::TestParamInfo<CompareCase>& info) {
        return "case" + std::to_string(info.index);
    });

} // namespace

namespace {

TEST(StartTypeFileMerge, KeepsApartWhatTheRegistryKeepsApart) {
    const std::vector<ServiceStartType> older = {{L"ZzStra\u00DFe", 2, std::nullopt},
                                                 {L"Spooler", 2, std::nullopt}};
    const std::vector<ServiceStartType> newer = {{L"ZzSTRASSE", 4, std::nullopt},
                                                 {L"SPOOLER", 3, std::nullopt}};
    const std::vector<ServiceStartType> expected = {{L"ZzStra\u00DFe", 2, std::nullopt},
                                                    {L"SPOOLER", 3, std::nullopt},
                                                    {L"ZzSTRASSE", 4, std::nullopt}};
    EXPECT_EQ(merge_start_types({older, newer}), expected);
}

TEST(StartTypeFileSave, LeavesOutWhatAFileCannotHold) {
    const std::vector<CurrentStartType> now = {{L"Kept", 3, std::nullopt},
                                               {L"NoStart", std::nullopt, 1},
                                               {L"Bad\\Name", 2, std::nullopt},
                                               {L"Delayed", 2, 1}};
    const std::vector<ServiceStartType> expected = {{L"Kept", 3, std::nullopt}, {L"Delayed", 2, 1}};
    EXPECT_EQ(start_types_to_save(now), expected);
}

TEST(StartTypeFileSave, KnowsTheFilesOfThisComputer) {
    EXPECT_EQ(start_types_file_stem(L"WORK PC"), L"StartTypes_WORK_PC");
    struct Case {
        const wchar_t* file;
        bool of_this_computer;
    };
    for (const Case& test : {Case{L"StartTypes_PC1_20260101_120000.reg", true},
                             Case{L"starttypes_pc1_20260101_120000_12.REG", true},
                             Case{L"StartTypes_PC1_X_20260101_120000.reg", false},
                             Case{L"StartTypes_PC12_20260101_120000.reg", false},
                             Case{L"StartTypes_PC1_20260101_12000.reg", false},
                             Case{L"StartTypes_PC1_20260101_120000_.reg", false},
                             Case{L"StartTypes_PC1_20260101_120000.reg.txt", false},
                             Case{L"HKLM_SYSTEM_PC1_20260101_120000.reg", false}}) {
        SCOPED_TRACE(testing::Message() << test.file);
        EXPECT_EQ(is_start_types_file_of(test.file, L"PC1"), test.of_this_computer);
    }
}

} // namespace

// What a .reg file of all start types leaves out, and how the rest is named:
// only a name a section line cannot carry; a key without a Start is not
// counted as left out (it has no start type to save).
TEST(StartTypesLeftOut, NamesEachServiceWhoseNameNoSectionCanCarry) {
    const std::vector<CurrentStartType> now = {
        {L"Spooler", 2u, std::nullopt},
        {L"Line\nBreak", 3u, std::nullopt},
        {L"No\rStart", std::nullopt, std::nullopt},
        {L"Back\\slash", 4u, std::nullopt},
        {L"", 3u, std::nullopt},
        {L"Carriage\rReturn", 2u, 1u},
    };
    const std::vector<std::wstring> left_out = start_types_left_out(now);
    EXPECT_EQ(left_out, (std::vector<std::wstring>{
                            L"Line<U+000A>Break (a line break in its name)",
                            L"Back\\slash (a backslash in its name)",
                            L" (an empty name)",
                            L"Carriage<U+000D>Return (a line break in its name)",
                        }));
    EXPECT_EQ(start_types_to_save(now).size(), 1u) << "left out and saved must add up";
    EXPECT_EQ(start_types_left_out_text({left_out[0]}),
              L"Left out 1 service a .reg file cannot hold: Line<U+000A>Break (a line break in "
              L"its name).");
    EXPECT_EQ(start_types_left_out_text({L"A (x)", L"B (y)"}),
              L"Left out 2 services a .reg file cannot hold: A (x), B (y).");
    EXPECT_TRUE(start_types_left_out({{L"Spooler", 2u, std::nullopt}}).empty());
}
