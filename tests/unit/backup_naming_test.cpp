#include "registry_data/backup_naming.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SafeNameCase {
    const wchar_t* text;
    const wchar_t* expected;
};

class SafeFilenameTest : public ::testing::TestWithParam<SafeNameCase> {};

TEST_P(SafeFilenameTest, ReplacesEachRunOfOtherCharactersWithOneUnderscore) {
    EXPECT_EQ(make_safe_filename(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeFilenameTest,
    ::testing::Values(
        SafeNameCase{L"HKLM_SYSTEM\\CurrentControlSet\\Services\\Spooler",
                     L"HKLM_SYSTEM_CurrentControlSet_Services_Spooler"},
        SafeNameCase{L"HKLM_SOFTWARE\\My App (x86) [v2]", L"HKLM_SOFTWARE_My_App_x86_v2_"},
        SafeNameCase{L"a!@#$%^&*()+={}|;:'\",<>?/`~b", L"a_b"},
        SafeNameCase{L"HKCU_Software\\Vendor.Tool-2.0", L"HKCU_Software_Vendor.Tool-2.0"},
        // An underscore already present stays beside the one that replaces a run.
        SafeNameCase{L"HKLM_SOFTWARE\\_Test", L"HKLM_SOFTWARE__Test"},
        SafeNameCase{L"a\tb\nc\rd\ve", L"a_b_c_d_e"},
        // Letters and digits outside ASCII are not safe in every file system.
        SafeNameCase{L"Caf\u00e9 \u00fcber", L"Caf_ber"}, SafeNameCase{L"\uFF21\u0663x", L"_x"},
        SafeNameCase{L"Key\U0001F600Name", L"Key_Name"},
        SafeNameCase{L"Key\U0001F600\U0001F601Name", L"Key_Name"}, SafeNameCase{L"   ", L"_"},
        SafeNameCase{L"", L""}, SafeNameCase{L"\u00a0Spooler\u3000", L"_Spooler_"}));

TEST(SafeFilename, LongNameKeepsItsLast120Characters) {
    std::wstring text;
    for (int i = 0; i < 200; ++i)
        text += static_cast<wchar_t>(L'a' + i % 26);
    std::wstring safe = make_safe_filename(text);
    ASSERT_EQ(safe.size(), 120u);
    EXPECT_EQ(safe, text.substr(80));
}

TEST(SafeFilename, LengthLimitEdges) {
    std::wstring exactly(120, L'x');
    EXPECT_EQ(make_safe_filename(exactly), exactly);
    std::wstring one_more = L"y" + exactly;
    EXPECT_EQ(make_safe_filename(one_more), exactly);
}

TEST(SafeFilename, LimitAppliesToTheReplacedText) {
    // 130 characters that shrink to 121 lose one more; 140 that shrink to 111 stay whole.
    std::wstring shrinks_to_121 =
        std::wstring(110, L'x') + std::wstring(10, L' ') + std::wstring(10, L'y');
    EXPECT_EQ(make_safe_filename(shrinks_to_121),
              std::wstring(109, L'x') + L"_" + std::wstring(10, L'y'));
    std::wstring shrinks_to_111 =
        std::wstring(100, L'x') + std::wstring(30, L'(') + std::wstring(10, L'y');
    EXPECT_EQ(make_safe_filename(shrinks_to_111),
              std::wstring(100, L'x') + L"_" + std::wstring(10, L'y'));
}

TEST(KeyBackupSafeName, AVeryLongKeyKeepsItsRootAndTheStartOfItsName) {
    const std::wstring services = L"SYSTEM\\CurrentControlSet\\Services\\";
    const std::wstring start = L"VendorUpdateAgent";
    const std::wstring long_name = start + std::wstring(220, L'x') + L"Tail12345";
    const std::wstring safe = key_backup_safe_name(L"HKLM", services + long_name);
    EXPECT_EQ(safe.size(), 120u);
    EXPECT_EQ(safe.rfind(L"HKLM_SYSTEM_CurrentControlSet_Services_" + start, 0), 0u) << safe;
    EXPECT_TRUE(safe.ends_with(L"Tail12345")) << safe;
    EXPECT_NE(safe.find(L"x..x"), std::wstring::npos) << safe;
    // A name that fits is the plain safe name, as before.
    EXPECT_EQ(key_backup_safe_name(L"HKLM", services + L"Spooler"),
              L"HKLM_SYSTEM_CurrentControlSet_Services_Spooler");
    const std::wstring fits = std::wstring(115, L'k');
    EXPECT_EQ(key_backup_safe_name(L"HKCU", fits), L"HKCU_" + fits);
    EXPECT_EQ(key_backup_safe_name(L"HKCU", fits + L"k").size(), 120u);
}

TEST(SafeFilename, CustomMaximumLength) {
    EXPECT_EQ(make_safe_filename(L"HKLM_SOFTWARE\\Vendor", 6), L"Vendor");
    EXPECT_EQ(make_safe_filename(L"HKLM_SOFTWARE\\Vendor", 7), L"_Vendor");
    EXPECT_EQ(make_safe_filename(L"HKLM_SOFTWARE\\Vendor", 0), L"");
    EXPECT_EQ(make_safe_filename(L"HKLM", 500), L"HKLM");
}

std::tm make_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

TEST(BackupTimestamp, FieldsAreZeroPadded) {
    EXPECT_EQ(backup_timestamp(make_time(2024, 1, 31, 23, 59, 59)), L"20240131_235959");
    EXPECT_EQ(backup_timestamp(make_time(2025, 3, 4, 5, 6, 7)), L"20250304_050607");
    EXPECT_EQ(backup_timestamp(make_time(2000, 1, 1, 0, 0, 0)), L"20000101_000000");
    EXPECT_EQ(backup_timestamp(make_time(1999, 12, 9, 10, 1, 30)), L"19991209_100130");
}

TEST(BackupFileName, FirstAttemptIsThePlainName) {
    std::wstring safe = make_safe_filename(L"HKLM_SYSTEM\\CurrentControlSet\\Services\\Spooler");
    std::wstring stamp = backup_timestamp(make_time(2024, 1, 31, 23, 59, 59));
    EXPECT_EQ(backup_file_name(safe, stamp, 1),
              L"HKLM_SYSTEM_CurrentControlSet_Services_Spooler_20240131_235959.reg");
}

TEST(BackupFileName, LaterAttemptsAddTheirNumberBeforeTheExtension) {
    EXPECT_EQ(backup_file_name(L"HKCU_Software_X", L"20240131_235959", 2),
              L"HKCU_Software_X_20240131_235959_2.reg");
    EXPECT_EQ(backup_file_name(L"HKCU_Software_X", L"20240131_235959", 3),
              L"HKCU_Software_X_20240131_235959_3.reg");
    EXPECT_EQ(backup_file_name(L"HKCU_Software_X", L"20240131_235959", 12),
              L"HKCU_Software_X_20240131_235959_12.reg");
}

TEST(BackupFileName, SuffixComesAfterTheLengthCut) {
    std::wstring safe = make_safe_filename(std::wstring(200, L'k'));
    std::wstring name = backup_file_name(safe, L"20240131_235959", 2);
    EXPECT_EQ(name, std::wstring(120, L'k') + L"_20240131_235959_2.reg");
}

TEST(FileInFolder, OneSeparatorWhateverTheFolderEndsWith) {
    struct Case {
        std::wstring folder;
        std::wstring path;
    };
    const Case cases[] = {
        {L"C:\\Backups", L"C:\\Backups\\a.reg"},
        {L"C:\\Backups\\", L"C:\\Backups\\a.reg"},
        {L"T:\\", L"T:\\a.reg"}, // a drive's root
        {L"C:/Backups/", L"C:/Backups/a.reg"},
        {L"\\\\server\\share\\", L"\\\\server\\share\\a.reg"},
        {L"T:", L"T:a.reg"}, // the drive's current folder, as the folder itself means
        {L"", L"a.reg"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(file_in_folder(item.folder, L"a.reg"), item.path)
            << testing::PrintToString(item.folder);
}

} // namespace

TEST(BackupNaming, RegExtensionInAnyCaseOfItsLetters) {
    EXPECT_TRUE(has_reg_extension(L"Spooler_20260101_090000.reg"));
    EXPECT_TRUE(has_reg_extension(L"A.REG"));
    EXPECT_TRUE(has_reg_extension(L".Reg"));
    EXPECT_FALSE(has_reg_extension(L"reg"));
    EXPECT_FALSE(has_reg_extension(L"file.reg.txt"));
    EXPECT_FALSE(has_reg_extension(L"file_reg"));
    EXPECT_FALSE(has_reg_extension(L"file.r\u0130g")) << "only ASCII letters fold";
}
