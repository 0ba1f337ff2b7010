// A backup folder that cannot be made: the write must not happen, and the
// user must learn which path was in the way.
#include "robustness_support.h"

#include "support/linux_programs.h"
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

namespace {

// A Linux symbolic link inside the prefix: Windows programs see a folder with
// the reparse-point attribute. Removed (the link only) at the end.
class LinkedFolder {
  public:
    LinkedFolder(const std::wstring& link, const std::wstring& target) : link_(link) {
        const std::string target_path = unix_path(target);
        link_path_ = unix_path(link);
        if (target_path.empty() || link_path_.empty())
            return;
        run_linux(L"Z:\\bin\\ln",
                  L"-s \"" + widened(target_path) + L"\" \"" + widened(link_path_) + L"\"");
        // The wait for a Linux program can end before it has done its work: look for the link.
        for (int attempt = 0; attempt < 1500 && !made_; ++attempt) {
            const DWORD attributes = GetFileAttributesW(link.c_str());
            made_ = attributes != INVALID_FILE_ATTRIBUTES &&
                    (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
            if (!made_)
                Sleep(20);
        }
    }
    ~LinkedFolder() {
        if (link_path_.empty())
            return;
        run_linux(L"Z:\\bin\\rm", L"-f \"" + widened(link_path_) + L"\"");
        for (int attempt = 0;
             attempt < 1500 && GetFileAttributesW(link_.c_str()) != INVALID_FILE_ATTRIBUTES;
             ++attempt)
            Sleep(20);
    }
    LinkedFolder(const LinkedFolder&) = delete;
    LinkedFolder& operator=(const LinkedFolder&) = delete;
    bool made() const { return made_; }
    const std::string& unix_link() const { return link_path_; }

  private:
    std::wstring link_;
    std::string link_path_;
    bool made_ = false;
};

bool is_empty_folder(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    bool empty = true;
    do {
        const std::wstring name = found.cFileName;
        empty = empty && (name == L"." || name == L"..");
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return empty;
}

} // namespace

// The backups folder, or the Desktop folder holding it, leads elsewhere (as a
// link to the system folder would): no backup goes there and nothing is written.
TEST_F(RobustnessTest, LinkedBackupFolderStopsTheWrite) {
    TestKey service = TestKey::service(L"DorvanelRobustLinkedBackup");
    service.set_dword(L"Start", 3);
    TemporaryProfile profile;
    const std::wstring elsewhere = profile.folder() + L"\\elsewhere";
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));

    struct Case {
        const char* what;
        std::wstring home;
        std::wstring link;
    };
    const std::wstring real_desktop_home = profile.folder() + L"\\real";
    const std::wstring linked_desktop_home = profile.folder() + L"\\linked";
    const std::vector<Case> cases = {
        {"RegistryBackups is a link", real_desktop_home,
         real_desktop_home + L"\\Desktop\\RegistryBackups"},
        {"Desktop is a link", linked_desktop_home, linked_desktop_home + L"\\Desktop"},
    };
    CreateDirectoryW(real_desktop_home.c_str(), nullptr);
    CreateDirectoryW((real_desktop_home + L"\\Desktop").c_str(), nullptr);
    CreateDirectoryW(linked_desktop_home.c_str(), nullptr);
    // Wine gives a Linux symbolic link no readable tag; Windows would say
    // "symbolic link". Either way it leads elsewhere and is refused.
    const std::wstring linked_kind = L"link or junction (a reparse point whose tag cannot be read)";
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        LinkedFolder link(test.link, elsewhere);
        if (!link.made())
            GTEST_SKIP() << "no Linux symbolic link can be made here: " << link.unix_link();
        SetEnvironmentVariableW(L"USERPROFILE", test.home.c_str());
        open_editor();
        editor().set_path_var(service.path());
        editor().set_value_name_var(L"Start");
        editor().set_value_data_var(L"Disabled (4)");
        ASSERT_TRUE(editor().backup_var());

        // A write that went ahead ends in its own box, soon after the question:
        // answer it too, so that such a fault fails the test instead of holding it.
        DialogAnswerer written(L"Registry updated", L"OK", std::chrono::milliseconds(1500));
        auto seen =
            apply_answering({{L"Confirm registry write", L"Yes"}, {L"Write failed", L"OK"}});
        EXPECT_FALSE(written.result().found) << "the write went ahead";
        ASSERT_TRUE(seen[1].found) << "no Write failed box";
        // The first thing written there is the untouched start types, so their
        // save is what meets the link.
        EXPECT_EQ(seen[1].text, L"The start types could not be saved before the first change: "
                                L"Backups are made only in a real folder, and " +
                                    test.link + L" is a " + linked_kind + L" that leads to " +
                                    elsewhere +
                                    L". No backup was made. Replace it with a real folder to "
                                    L"make backups.\n\nNothing was written.");
        EXPECT_EQ(service.dword_value(L"Start"), 3u) << "written although the backup was refused";
        EXPECT_TRUE(is_empty_folder(elsewhere)) << "something was put where the link leads";
        close_editor();
    }
}
