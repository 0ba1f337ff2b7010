#include "core/backup_content_check.h"
#include "core/value_change_words.h"
#include "registry_data/own_backup_name.h"
#include "registry_data/reg_text_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::literals;

constexpr std::wstring_view KEY = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Odd";

StoredValue bytes_of(std::uint32_t type, std::vector<std::uint8_t> bytes) {
    return StoredValue{type, std::move(bytes)};
}

// The key as the tests hold it: every kind of value an export may write lossily.
const StoredValue ODD_SZ = bytes_of(stored_type::sz, {0x41, 0, 0x42, 0, 0x43, 0, 0x44}); // 7
const StoredValue EMBEDDED_NUL_SZ = bytes_of(stored_type::sz, {0x41, 0, 0, 0, 0x42, 0, 0, 0});
const StoredValue EMPTY_SZ = bytes_of(stored_type::sz, {});
const StoredValue QWORD_OF_5 = bytes_of(stored_type::qword, {1, 2, 3, 4, 5});
const StoredValue MULTI_WITHOUT_END = bytes_of(stored_type::multi_sz, {0x41, 0, 0, 0, 0x42, 0});
const StoredValue EXPAND = bytes_of(stored_type::expand_sz, {0x25, 0, 0x41, 0, 0x25, 0, 0, 0});
const StoredValue BINARY = bytes_of(stored_type::binary, {0xde, 0xad, 0xbe, 0xef});
const StoredValue PLAIN_SZ = bytes_of(stored_type::sz, {0x41, 0, 0x42, 0, 0, 0});
const StoredValue DWORD_1 = bytes_of(stored_type::dword, {1, 0, 0, 0});

RegFileSection section_of(std::wstring_view lines) {
    const RegFile file = parse_reg_text(L"Windows Registry Editor Version 5.00\r\n\r\n[" +
                                        std::wstring(KEY) + L"]\r\n" + std::wstring(lines));
    return file.sections.at(0);
}

std::vector<std::wstring> mismatched_names(const std::vector<BackupValueMismatch>& mismatches) {
    std::vector<std::wstring> names;
    for (const BackupValueMismatch& mismatch : mismatches)
        names.push_back(mismatch.name);
    return names;
}

struct CompareCase {
    const char* what;
    std::vector<NamedStoredValue> key;
    std::wstring file_lines;
    std::vector<std::wstring> mismatched;
};

class BackupContentCompare : public testing::TestWithParam<CompareCase> {};

TEST_P(BackupContentCompare, NamesEveryValueTheFileDoesNotHoldExactly) {
    EXPECT_EQ(mismatched_names(
                  backup_content_mismatches(section_of(GetParam().file_lines), GetParam().key)),
              GetParam().mismatched);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupContentCompare,
    testing::Values(
        // What the reg tool's export wrote for such values: the strings up to a NUL.
        CompareCase{"lossy_export",
                    {{L"OddSz", ODD_SZ},
                     {L"EmbNulSz", EMBEDDED_NUL_SZ},
                     {L"EmptySz", EMPTY_SZ},
                     {L"Plain", PLAIN_SZ}},
                    L"\"OddSz\"=\"AB\"\r\n\"EmbNulSz\"=\"A\"\r\n\"EmptySz\"=\"\"\r\n"
                    L"\"Plain\"=\"AB\"\r\n",
                    {L"OddSz", L"EmbNulSz", L"EmptySz"}},
        CompareCase{"exact_export",
                    {{L"OddSz", ODD_SZ},
                     {L"EmbNulSz", EMBEDDED_NUL_SZ},
                     {L"EmptySz", EMPTY_SZ},
                     {L"Q5", QWORD_OF_5},
                     {L"Multi", MULTI_WITHOUT_END},
                     {L"Expand", EXPAND},
                     {L"Bin", BINARY},
                     {L"", PLAIN_SZ}},
                    L"\"OddSz\"=hex(1):41,00,42,00,43,00,44\r\n"
                    L"\"EmbNulSz\"=hex(1):41,00,00,00,42,00,00,00\r\n\"EmptySz\"=hex(1):\r\n"
                    L"\"Q5\"=hex(b):01,02,03,04,05\r\n\"Multi\"=hex(7):41,00,00,00,42,00\r\n"
                    L"\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n\"Bin\"=hex:de,ad,be,ef\r\n"
                    L"@=\"AB\"\r\n",
                    {}},
        CompareCase{"multi_sz_given_a_final_nul_it_lacks",
                    {{L"Multi", MULTI_WITHOUT_END}},
                    L"\"Multi\"=hex(7):41,00,00,00,42,00,00,00,00,00\r\n",
                    {L"Multi"}},
        CompareCase{"same_bytes_other_type",
                    {{L"Expand", EXPAND}},
                    L"\"Expand\"=hex(1):25,00,41,00,25,00,00,00\r\n",
                    {L"Expand"}},
        CompareCase{"names_with_equals_and_quotes",
                    {{L"a=b\"c", DWORD_1}, {L"x\\y", DWORD_1}},
                    L"\"a=b\\\"c\"=dword:00000001\r\n\"x\\\\y\"=dword:00000001\r\n",
                    {}},
        CompareCase{"names_compare_without_case",
                    {{L"Start", DWORD_1}},
                    L"\"START\"=dword:00000001\r\n",
                    {}},
        CompareCase{"a_value_missing_from_the_file_and_one_the_key_lacks",
                    {{L"Kept", DWORD_1}, {L"Missing", DWORD_1}},
                    L"\"Kept\"=dword:00000001\r\n\"Extra\"=dword:00000001\r\n",
                    {L"Missing", L"Extra"}},
        CompareCase{"the_later_of_two_lines_counts",
                    {{L"Twice", DWORD_1}},
                    L"\"Twice\"=dword:00000001\r\n\"Twice\"=dword:00000002\r\n",
                    {L"Twice"}}),
    [](const testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.what); });

TEST(BackupContentCompare, TellsTheFirstMismatchInBytesAndCountsTheRest) {
    const std::vector<NamedStoredValue> key{
        {L"OddSz", ODD_SZ}, {L"EmptySz", EMPTY_SZ}, {L"Gone", DWORD_1}};
    EXPECT_EQ(backup_mismatch_text(backup_content_mismatches(
                  section_of(L"\"OddSz\"=\"ABC\"\r\n\"EmptySz\"=\"\"\r\n"), key)),
              L"the value OddSz is 7 bytes of REG_SZ in the key and 8 bytes of REG_SZ in the file "
              L"(and 2 more values differ)");
    EXPECT_EQ(backup_mismatch_text(backup_content_mismatches(section_of(L""), {{L"", DWORD_1}})),
              L"the value (Default) is 4 bytes of REG_DWORD in the key and missing in the file");
    EXPECT_EQ(backup_mismatch_text({}), L"");
}

// Only an export that names the key's values and loses some of their data
// is written again; one that lacks a value or adds one is refused.
TEST(BackupContentCompare, OnlyLostDataIsWrittenAgain) {
    const std::vector<NamedStoredValue> key{{L"OddSz", ODD_SZ}, {L"Start", DWORD_1}};
    struct Case {
        const char* what;
        std::wstring lines;
        bool written_again;
    };
    const std::vector<Case> cases{
        {"lossy data", L"\"OddSz\"=\"AB\"\r\n\"Start\"=dword:00000001\r\n", true},
        {"exact", L"\"OddSz\"=hex(1):41,00,42,00,43,00,44\r\n\"Start\"=dword:00000001\r\n", false},
        {"a value missing", L"\"OddSz\"=\"AB\"\r\n", false},
        {"a value added",
         L"\"OddSz\"=\"AB\"\r\n\"Start\"=dword:00000001\r\n\"New\"=dword:00000001\r\n", false},
    };
    for (const Case& item : cases)
        EXPECT_EQ(only_data_differs(backup_content_mismatches(section_of(item.lines), key)),
                  item.written_again)
            << item.what;
}

// What the program writes when an export was lossy reads back as the key
// holds it, every value exactly.
TEST(BackupContentCompare, TheProgramsOwnSectionHoldsTheKeyExactly) {
    const std::vector<NamedStoredValue> key{
        {L"OddSz", ODD_SZ},  {L"EmbNulSz", EMBEDDED_NUL_SZ}, {L"EmptySz", EMPTY_SZ},
        {L"Q5", QWORD_OF_5}, {L"Multi", MULTI_WITHOUT_END},  {L"Expand", EXPAND},
        {L"Bin", BINARY},    {L"a=b\"c", DWORD_1},           {L"", PLAIN_SZ}};
    RegFile file{{section_of(L"\"OddSz\"=\"AB\"\r\n\"EmbNulSz\"=\"A\"\r\n\"Stale\"=\"x\"\r\n")}};
    ASSERT_FALSE(backup_content_mismatches(file.sections[0], key).empty());
    hold_values_exactly(file.sections[0], key);
    const RegFile read_back = parse_reg_text(reg_file_text(file));
    ASSERT_EQ(read_back.sections.size(), 1u);
    EXPECT_EQ(read_back.sections[0].key, KEY);
    EXPECT_EQ(mismatched_names(backup_content_mismatches(read_back.sections[0], key)),
              std::vector<std::wstring>{});
}

TEST(ImportCarriesExactly, OnlyStringsEndingInTheirTerminator) {
    struct Case {
        const char* what;
        StoredValue value;
        bool carried;
    };
    const std::vector<Case> cases{
        {"plain REG_SZ", PLAIN_SZ, true},
        {"REG_SZ with a NUL inside, ending in one", EMBEDDED_NUL_SZ, true},
        {"empty REG_SZ", EMPTY_SZ, true},
        {"REG_SZ of odd length", ODD_SZ, false},
        {"REG_SZ without its terminator", bytes_of(stored_type::sz, {0x41, 0}), false},
        {"REG_EXPAND_SZ of odd length", bytes_of(stored_type::expand_sz, {0x41, 0, 0}), false},
        {"REG_MULTI_SZ without its final NUL", MULTI_WITHOUT_END, false},
        {"REG_MULTI_SZ ending in two NULs", bytes_of(stored_type::multi_sz, {0x41, 0, 0, 0, 0, 0}),
         true},
        {"empty REG_MULTI_SZ", bytes_of(stored_type::multi_sz, {}), false},
        {"REG_QWORD of 5 bytes", QWORD_OF_5, true},
        {"binary of odd length", bytes_of(stored_type::binary, {1, 2, 3}), true},
    };
    for (const Case& item : cases)
        EXPECT_EQ(import_carries_exactly(item.value), item.carried) << item.what;
}

TEST(RestorePreviewWords, ShowBytesWhereTheTextsWouldHideTheChange) {
    struct Case {
        const char* what;
        std::wstring name;
        std::optional<StoredValue> now;
        std::optional<StoredValue> in_file;
        std::wstring words;
    };
    const StoredValue six_byte_sz = bytes_of(stored_type::sz, {0x41, 0, 0x42, 0, 0x43, 0});
    const StoredValue embedded_nul_c = bytes_of(stored_type::sz, {0x41, 0, 0, 0, 0x43, 0, 0, 0});
    const std::vector<Case> cases{
        {"texts differ and show every byte", L"Plain", PLAIN_SZ,
         bytes_of(stored_type::sz, {0x43, 0, 0, 0}), L"AB \u2192 C"},
        {"odd length in the file", L"OddSz", six_byte_sz, ODD_SZ, L"6 \u2192 7 bytes, REG_SZ"},
        {"odd length now, the text differs", L"OddSz", ODD_SZ, PLAIN_SZ,
         L"7 \u2192 6 bytes, REG_SZ"},
        {"the same text, other bytes after a NUL", L"EmbNulSz", EMBEDDED_NUL_SZ, embedded_nul_c,
         L"8 bytes, REG_SZ, other bytes from byte 5 on"},
        {"empty against its terminator alone", L"EmptySz", bytes_of(stored_type::sz, {0, 0}),
         EMPTY_SZ, L"2 \u2192 0 bytes, REG_SZ"},
        {"the same text in another type", L"Expand", PLAIN_SZ,
         bytes_of(stored_type::expand_sz, PLAIN_SZ.bytes),
         L"6 bytes, REG_SZ \u2192 6 bytes, REG_EXPAND_SZ"},
        {"a QWORD of 5 bytes added", L"Q5", std::nullopt, QWORD_OF_5,
         L"(no value) \u2192 01 02 03 04 05"},
        {"a list without its final NUL", L"Multi",
         bytes_of(stored_type::multi_sz, {0x41, 0, 0, 0, 0x42, 0, 0, 0, 0, 0}), MULTI_WITHOUT_END,
         L"10 \u2192 6 bytes, REG_MULTI_SZ"},
        {"a start type keeps its words", L"Start", bytes_of(stored_type::dword, {3, 0, 0, 0}),
         bytes_of(stored_type::dword, {4, 0, 0, 0}), L"3 (Manual) \u2192 4 (Disabled)"},
        {"a DWORD of 3 bytes", L"Level", DWORD_1, bytes_of(stored_type::dword, {1, 0, 0}),
         L"1 \u2192 01 00 00"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(value_change_words(item.name, item.now, item.in_file), item.words) << item.what;
}

TEST(RestorePreviewWords, ADeletedStartSaysWhatIsInEffect) {
    EXPECT_EQ(deleted_start_words(L"Svc", 2u),
              L"The file deletes the Start value of Svc. The Service Control Manager keeps using "
              L"2 - Automatic until Windows restarts. After a restart the service has no Start "
              L"value, which has no default: Windows documents no start type for a service "
              L"without one.");
    EXPECT_EQ(deleted_start_words(L"Svc", std::nullopt),
              L"The file deletes the Start value of Svc. The Service Control Manager does not "
              L"know this service now. After a restart the service has no Start value, which has "
              L"no default: Windows documents no start type for a service without one.");
}

TEST(OwnBackupName, IsTheNameThisProgramGivesTheKeysBackup) {
    struct Case {
        std::wstring_view file;
        bool own;
    };
    const std::wstring_view subkey = L"SYSTEM\\CurrentControlSet\\Services\\Odd";
    const std::vector<Case> cases{
        {L"HKLM_SYSTEM_CurrentControlSet_Services_Odd_20240131_235959.reg", true},
        {L"HKLM_SYSTEM_CurrentControlSet_Services_Odd_20240131_235959_2.reg", true},
        {L"HKLM_SYSTEM_CurrentControlSet_Services_Odd_20240131_235959_12.REG", true},
        {L"HKLM_SYSTEM_CurrentControlSet_Services_Odd_20240131_235959_1.reg", false},
        {L"HKLM_SYSTEM_CurrentControlSet_Services_Odd_20240131_235959_02.reg", false},
        {L"HKLM_SYSTEM_CurrentControlSet_Services_Odd_2024013_235959.reg", false},
        {L"HKLM_SYSTEM_CurrentControlSet_Services_Odd_20240131_235959.txt", false},
        {L"HKLM_SYSTEM_CurrentControlSet_Services_Other_20240131_235959.reg", false},
        {L"HKLM_SYSTEM_CurrentControlSet_Services_Odd_20240131_235959x.reg", false},
        {L"fix.reg", false},
    };
    for (const Case& item : cases)
        EXPECT_EQ(is_own_backup_name_of(item.file, L"HKLM", subkey), item.own)
            << std::string(item.file.begin(), item.file.end());
    EXPECT_EQ(file_name_of(L"C:\\Users\\a\\Desktop\\RegistryBackups\\x.reg"), L"x.reg");
    EXPECT_EQ(file_name_of(L"x.reg"), L"x.reg");
}

} // namespace
