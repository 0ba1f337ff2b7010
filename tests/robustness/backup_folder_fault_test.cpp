// A backup folder that cannot be made: the write must not happen, and the
// user must learn which path was in the way.
#include "robustness_support.h"

#include "support/registry_fixture.h"

#include <algorithm>
#include <cwctype>

namespace {

void create_file(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create the blocking file";
    DWORD written = 0;
    WriteFile(file, "x", 1, &written, nullptr);
    CloseHandle(file);
}

bool is_plain_file(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool contains_ignoring_case(const std::wstring& text, const std::wstring& part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](wchar_t a, wchar_t b) { return towlower(a) == towlower(b); }) !=
           text.end();
}

} // namespace

TEST_F(RobustnessTest, BackupFolderThatCannotBeMadeStopsTheWrite) {
    const std::wstring service_name = L"DorvanelRobustBackupF";
    TestKey service = TestKey::service(service_name);
    service.set_dword(L"Start", 3);
    TemporaryProfile profile;

    struct Case {
        const char* what;
        std::wstring home;    // USERPROFILE during the write
        std::wstring blocker; // the file standing where a folder must go
    };
    const std::vector<Case> cases = {
        {"home folder is a file", profile.folder() + L"\\home-is-a-file",
         profile.folder() + L"\\home-is-a-file"},
        {"Desktop is a file", profile.folder(), profile.folder() + L"\\Desktop"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        create_file(test.blocker);
        SetEnvironmentVariableW(L"USERPROFILE", test.home.c_str());
        open_editor();
        editor().set_path_var(service.path());
        editor().set_value_name_var(L"Start");
        editor().set_value_data_var(L"Disabled (4)");
        ASSERT_TRUE(editor().backup_var());
        size_t before = log_line_count();

        auto seen =
            apply_answering({{L"Confirm registry write", L"Yes"}, {L"Write failed", L"OK"}});
        ASSERT_TRUE(seen[0].found);
        EXPECT_EQ(seen[0].text, confirmation_text(service.path(), L"Start", L"4 - Disabled"));
        ASSERT_TRUE(seen[1].found) << "no Write failed box";
        EXPECT_EQ(seen[1].owner, editor().window());
        EXPECT_TRUE(contains_ignoring_case(seen[1].text, test.blocker))
            << "the message does not name the path: " << testing::PrintToString(seen[1].text);
        EXPECT_TRUE(log_ends_with_entry(L"Write failed: " + seen[1].text));
        EXPECT_EQ(new_log_entries(before).front().rfind(L"Write failed: ", 0), 0u);

        EXPECT_EQ(service.dword_value(L"Start"), 3u) << "written although the backup failed";
        EXPECT_TRUE(is_plain_file(test.blocker)) << "the blocking file was replaced";
        EXPECT_EQ(editor().current_value_var(), L"No key selected");
        close_editor();
    }
}
