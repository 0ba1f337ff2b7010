#include "system/backup_export.h"
#include "registry_data/backup_naming.h"
#include "system/child_process.h"
#include "registry_data/command_line.h"
#include "registry_data/errors.h"
#include "registry_data/registry_path.h"
#include "support/registry_fixture.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::optional<std::wstring> environment_value(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                        : std::optional<std::wstring>(L"");
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

void set_environment_value(const wchar_t* name, const std::optional<std::wstring>& value) {
    SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
}

// Puts an environment variable back as it was when the test began.
class SavedEnvironmentVariable {
  public:
    explicit SavedEnvironmentVariable(const wchar_t* name)
        : name_(name), value_(environment_value(name)) {}
    ~SavedEnvironmentVariable() { set_environment_value(name_, value_); }
    SavedEnvironmentVariable(const SavedEnvironmentVariable&) = delete;
    SavedEnvironmentVariable& operator=(const SavedEnvironmentVariable&) = delete;

  private:
    const wchar_t* name_;
    std::optional<std::wstring> value_;
};

bool path_exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_folder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void remove_tree(const std::wstring& path) {
    if (!is_folder(path)) {
        DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..")
                remove_tree(path + L"\\" + name);
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

std::wstring temporary_root() {
    wchar_t buffer[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring root(buffer, length);
    while (!root.empty() && root.back() == L'\\')
        root.pop_back();
    return root;
}

// A fresh, empty folder of its own, removed with everything in it at the end.
class TemporaryFolder {
  public:
    explicit TemporaryFolder(const std::wstring& label) {
        for (unsigned attempt = 0;; ++attempt) {
            path_ = temporary_root() + L"\\dorvanel " + label + L" " +
                    std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
            if (CreateDirectoryW(path_.c_str(), nullptr))
                return;
            if (GetLastError() != ERROR_ALREADY_EXISTS)
                throw std::runtime_error("cannot create a temporary folder");
        }
    }
    ~TemporaryFolder() { remove_tree(path_); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::wstring& path() const { return path_; }

  private:
    std::wstring path_;
};

std::vector<std::wstring> file_names_in(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_bytes(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes;
    char chunk[8192];
    DWORD count = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &count, nullptr) && count > 0)
        bytes.append(chunk, count);
    CloseHandle(file);
    return bytes;
}

void write_bytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size());
}

// The file's text when it is UTF-16LE with a byte order mark; nothing otherwise.
std::optional<std::wstring> utf16_text_of(const std::string& bytes) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes.compare(0, 2, "\xFF\xFE") != 0)
        return std::nullopt;
    std::wstring text;
    for (size_t i = 2; i < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

std::wstring timestamp_now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::tm time{};
    time.tm_year = now.wYear - 1900;
    time.tm_mon = now.wMonth - 1;
    time.tm_mday = now.wDay;
    time.tm_hour = now.wHour;
    time.tm_min = now.wMinute;
    time.tm_sec = now.wSecond;
    return backup_timestamp(time);
}

// Timestamps of the coming seconds, starting with the current one.
std::vector<std::wstring> timestamps_of_coming_seconds(int count) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    FILETIME start{};
    SystemTimeToFileTime(&now, &start);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = start.dwLowDateTime;
    ticks.HighPart = start.dwHighDateTime;
    std::vector<std::wstring> stamps;
    for (int second = 0; second < count; ++second) {
        ULARGE_INTEGER later = ticks;
        later.QuadPart += static_cast<unsigned long long>(second) * 10'000'000ull;
        FILETIME as_file_time{later.LowPart, later.HighPart};
        SYSTEMTIME moment{};
        FileTimeToSystemTime(&as_file_time, &moment);
        std::tm time{};
        time.tm_year = moment.wYear - 1900;
        time.tm_mon = moment.wMonth - 1;
        time.tm_mday = moment.wDay;
        time.tm_hour = moment.wHour;
        time.tm_min = moment.wMinute;
        time.tm_sec = moment.wSecond;
        stamps.push_back(backup_timestamp(time));
    }
    return stamps;
}

std::wstring folder_of(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L'\\'));
}
std::wstring name_of(const std::wstring& path) {
    return path.substr(path.find_last_of(L'\\') + 1);
}

bool is_digits(std::wstring_view text) {
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// "{safe}_YYYYMMDD_HHMMSS.reg": returns the timestamp part, or nothing when the name differs.
std::optional<std::wstring> timestamp_in_name(const std::wstring& name, const std::wstring& safe) {
    const std::wstring prefix = safe + L"_";
    const size_t stamp_length = 15;
    if (name.size() != prefix.size() + stamp_length + 4 ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, L".reg") != 0)
        return std::nullopt;
    std::wstring stamp = name.substr(prefix.size(), stamp_length);
    if (!is_digits(stamp.substr(0, 8)) || stamp[8] != L'_' || !is_digits(stamp.substr(9)))
        return std::nullopt;
    return stamp;
}

std::wstring trimmed(const std::wstring& text) {
    const wchar_t* blanks = L" \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::wstring system_folder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    UINT length = GetSystemDirectoryW(buffer, MAX_PATH + 1);
    return std::wstring(buffer, length);
}

// A run that hangs (a deadlock) stops the whole test program instead of the test suite hanging.
ProcessResult run_process_or_abort(const std::wstring& program,
                                   const std::vector<std::wstring>& arguments,
                                   const ProcessLimits& limits = {}) {
    auto run =
        std::async(std::launch::async, [&] { return run_process(program, arguments, limits); });
    if (run.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        std::fprintf(stderr, "run_process did not return within two minutes: deadlock\n");
        std::fflush(stderr);
        std::_Exit(3);
    }
    return run.get();
}

class BackupExportTest : public ::testing::Test {
  protected:
    void use_profile(const std::wstring& folder) {
        SetEnvironmentVariableW(L"USERPROFILE", folder.c_str());
    }
    void SetUp() override {
        SetEnvironmentVariableW(L"HOMEDRIVE", nullptr);
        SetEnvironmentVariableW(L"HOMEPATH", nullptr);
        use_profile(profile_.path());
    }
    std::wstring backups() const { return profile_.path() + L"\\Desktop\\RegistryBackups"; }
    const std::wstring& profile() const { return profile_.path(); }

  private:
    SavedEnvironmentVariable saved_profile_{L"USERPROFILE"};
    SavedEnvironmentVariable saved_drive_{L"HOMEDRIVE"};
    SavedEnvironmentVariable saved_path_{L"HOMEPATH"};
    TemporaryFolder profile_{L"profile"};
};

const wchar_t* const TEST_KEYS_PATH = L"[HKEY_CURRENT_USER\\Software\\DorvanelTests\\";

TEST_F(BackupExportTest, WritesTheWholeKeyToATimestampedFileInTheBackupFolder) {
    TestKey key = TestKey::under_current_user(L"BackupBasic");
    key.set_dword(L"Answer", 42);
    key.set_text(L"Greeting", L"hello");
    TestKey child(HKEY_CURRENT_USER, key.subkey() + L"\\Child");
    child.set_dword(L"Inner", 7);

    const std::wstring before = timestamp_now();
    const std::wstring file = export_registry_backup(key.path());
    const std::wstring after = timestamp_now();

    EXPECT_EQ(folder_of(file), backups());
    const std::wstring name = name_of(file);
    auto stamp = timestamp_in_name(name, L"HKCU_Software_DorvanelTests_BackupBasic");
    ASSERT_TRUE(stamp) << "unexpected file name";
    EXPECT_GE(*stamp, before);
    EXPECT_LE(*stamp, after);
    EXPECT_EQ(file_names_in(backups()), std::vector<std::wstring>{name});

    auto text = utf16_text_of(read_bytes(file));
    ASSERT_TRUE(text) << "not UTF-16LE with a byte order mark";
    EXPECT_EQ(text->rfind(L"Windows Registry Editor Version 5.00", 0), 0u);
    EXPECT_NE(text->find(TEST_KEYS_PATH + std::wstring(L"BackupBasic]")), std::wstring::npos);
    EXPECT_NE(text->find(L"\"Answer\"=dword:0000002a"), std::wstring::npos);
    EXPECT_NE(text->find(L"\"Greeting\"=\"hello\""), std::wstring::npos);
    EXPECT_NE(text->find(TEST_KEYS_PATH + std::wstring(L"BackupBasic\\Child]")),
              std::wstring::npos);
    EXPECT_NE(text->find(L"\"Inner\"=dword:00000007"), std::wstring::npos);
}

TEST_F(BackupExportTest, OtherNotationsOfTheSamePathGiveTheSameName) {
    TestKey key = TestKey::under_current_user(L"BackupNotation");
    const std::wstring file =
        export_registry_backup(L"  computer/hkcu:/Software/DorvanelTests/BackupNotation ");
    EXPECT_TRUE(timestamp_in_name(name_of(file), L"HKCU_Software_DorvanelTests_BackupNotation"))
        << "unexpected file name";
    auto text = utf16_text_of(read_bytes(file));
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(TEST_KEYS_PATH + std::wstring(L"BackupNotation]")), std::wstring::npos);
}

TEST_F(BackupExportTest, ProfileFolderWithBlanksArrivesWhole) {
    TemporaryFolder spaced(L"with  two blanks");
    use_profile(spaced.path());
    TestKey key = TestKey::under_current_user(L"BackupBlankProfile");
    key.set_dword(L"Value", 1);

    const std::wstring file = export_registry_backup(key.path());

    EXPECT_EQ(folder_of(file), spaced.path() + L"\\Desktop\\RegistryBackups");
    auto text = utf16_text_of(read_bytes(file));
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(TEST_KEYS_PATH + std::wstring(L"BackupBlankProfile]")),
              std::wstring::npos);
}

TEST_F(BackupExportTest, KeyNameWithQuotesAndBlanksArrivesWhole) {
    TestKey key = TestKey::under_current_user(L"Backup \"quoted\"  name");
    key.set_dword(L"Marker", 5);

    const std::wstring file = export_registry_backup(key.path());

    EXPECT_TRUE(timestamp_in_name(name_of(file), L"HKCU_Software_DorvanelTests_Backup_quoted_name"))
        << "unexpected file name";
    auto text = utf16_text_of(read_bytes(file));
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(TEST_KEYS_PATH + std::wstring(L"Backup \"quoted\"  name]")),
              std::wstring::npos);
    EXPECT_NE(text->find(L"\"Marker\"=dword:00000005"), std::wstring::npos);
}

// A subkey whose name holds a line break: the export cuts its section line,
// and the refusal names that key and the cause, as a backup this program
// writes for another computer does, not the line it cut.
TEST_F(BackupExportTest, ASubkeyWithALineBreakIsNamedWithTheCause) {
    TestKey key = TestKey::under_current_user(L"BackupCutSubkey");
    key.set_dword(L"Start", 3);
    struct Case {
        const char* what;
        std::wstring subkey;
    };
    const Case cases[] = {{"line feed", L"Sub\nKey"}, {"carriage return", L"Sub\rKey"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TestKey cut(HKEY_CURRENT_USER, key.subkey() + L"\\" + test.subkey);
        cut.set_dword(L"Level", 1);
        try {
            export_registry_backup(key.path(), L"Start");
            ADD_FAILURE() << "a cut key counted as backed up";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(),
                      std::wstring(UNVERIFIED_BACKUP_MESSAGE) +
                          L"the key path holds a line break or NUL character, which a .reg file "
                          L"cannot hold: " +
                          L"HKEY_CURRENT_USER\\Software\\DorvanelTests\\BackupCutSubkey\\Sub\nKey. "
                          L"The file was removed.");
        }
        EXPECT_TRUE(file_names_in(backups()).empty());
    }
}

TEST_F(BackupExportTest, MissingKeyFailsWithTheToolsOwnMessage) {
    const std::wstring subkey = L"Software\\DorvanelTests\\BackupNoSuchKey";
    RegDeleteTreeW(HKEY_CURRENT_USER, subkey.c_str());
    ASSERT_FALSE(registry_key_exists(HKEY_CURRENT_USER, subkey));

    // What the tool itself says about this key, from a run of our own.
    const std::wstring tool = system_folder() + L"\\reg.exe";
    ProcessResult direct = run_process_or_abort(
        tool, {tool, L"export", L"HKCU\\" + subkey, profile() + L"\\direct.reg", L"/y"});
    ASSERT_NE(direct.exit_code, 0u);
    const std::wstring tool_text = trimmed(direct.standard_error).empty()
                                       ? trimmed(direct.standard_output)
                                       : trimmed(direct.standard_error);
    ASSERT_FALSE(tool_text.empty());

    try {
        export_registry_backup(L"HKCU\\" + subkey);
        FAIL() << "export of a missing key succeeded";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), tool_text);
        EXPECT_NE(error.message(), L"Registry export failed.");
    }
    // The folder was made before the tool ran, but no file is left behind.
    EXPECT_TRUE(is_folder(backups()));
    EXPECT_TRUE(file_names_in(backups()).empty());
}

TEST_F(BackupExportTest, RootAloneIsRefusedBeforeAnyFolderIsMade) {
    for (const wchar_t* path :
         {L"HKLM", L"HKCU\\", L"HKEY_USERS", L"hkcu:\\", L" HKEY_CURRENT_USER/ "}) {
        try {
            export_registry_backup(path);
            ADD_FAILURE() << "root export accepted";
        } catch (const ValidationError& error) {
            EXPECT_EQ(error.message(), L"Refusing to export an entire registry root.");
        }
    }
    EXPECT_FALSE(path_exists(profile() + L"\\Desktop"));
}

TEST_F(BackupExportTest, InvalidPathFailsWithThePathMessage) {
    for (const wchar_t* path :
         {L"", L"SYSTEM\\CurrentControlSet", L"HKLMX\\Software", L"HKLM \\SYSTEM"}) {
        try {
            export_registry_backup(path);
            ADD_FAILURE() << "invalid path accepted";
        } catch (const ValidationError& error) {
            EXPECT_EQ(error.message(), INVALID_PATH_MESSAGE);
        }
    }
    EXPECT_FALSE(path_exists(profile() + L"\\Desktop"));
}

TEST_F(BackupExportTest, EarlierBackupsOfTheSameSecondAreKept) {
    TestKey key = TestKey::under_current_user(L"BackupKeepEarlier");
    key.set_dword(L"Fresh", 1);
    const std::wstring safe = L"HKCU_Software_DorvanelTests_BackupKeepEarlier";
    // Earlier backups under the first two names of every second the export may fall in.
    CreateDirectoryW((profile() + L"\\Desktop").c_str(), nullptr);
    CreateDirectoryW(backups().c_str(), nullptr);
    const std::vector<std::wstring> stamps = timestamps_of_coming_seconds(60);
    for (const auto& stamp : stamps)
        for (unsigned attempt : {1u, 2u})
            write_bytes(backups() + L"\\" + backup_file_name(safe, stamp, attempt), "earlier");

    const std::wstring file = export_registry_backup(key.path());

    const std::wstring name = name_of(file);
    auto matches_third = [&](const std::wstring& stamp) {
        return name == backup_file_name(safe, stamp, 3);
    };
    EXPECT_TRUE(std::any_of(stamps.begin(), stamps.end(), matches_third)) << "unexpected file name";
    for (const auto& stamp : stamps)
        for (unsigned attempt : {1u, 2u})
            EXPECT_EQ(read_bytes(backups() + L"\\" + backup_file_name(safe, stamp, attempt)),
                      "earlier");
    auto text = utf16_text_of(read_bytes(file));
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(L"\"Fresh\"=dword:00000001"), std::wstring::npos);
}

TEST_F(BackupExportTest, TwoExportsInARowWriteTwoFiles) {
    TestKey key = TestKey::under_current_user(L"BackupTwice");
    key.set_dword(L"Version", 1);
    const std::wstring first = export_registry_backup(key.path());
    key.set_dword(L"Version", 2);
    const std::wstring second = export_registry_backup(key.path());

    ASSERT_NE(first, second);
    const std::wstring safe = L"HKCU_Software_DorvanelTests_BackupTwice";
    auto first_stamp = timestamp_in_name(name_of(first), safe);
    ASSERT_TRUE(first_stamp);
    if (!timestamp_in_name(name_of(second), safe)) // same second: the numbered name
        EXPECT_EQ(name_of(second), backup_file_name(safe, *first_stamp, 2));
    EXPECT_EQ(file_names_in(backups()).size(), 2u);
    auto first_text = utf16_text_of(read_bytes(first));
    auto second_text = utf16_text_of(read_bytes(second));
    ASSERT_TRUE(first_text && second_text);
    EXPECT_NE(first_text->find(L"\"Version\"=dword:00000001"), std::wstring::npos);
    EXPECT_NE(second_text->find(L"\"Version\"=dword:00000002"), std::wstring::npos);
}

TEST_F(BackupExportTest, HomeDriveAndPathServeWhenNoProfileIsSet) {
    TestKey key = TestKey::under_current_user(L"BackupHomePath");
    ASSERT_EQ(profile()[1], L':');
    SetEnvironmentVariableW(L"HOMEDRIVE", profile().substr(0, 2).c_str());
    SetEnvironmentVariableW(L"HOMEPATH", profile().substr(2).c_str());
    for (const wchar_t* profile_value : {L"", static_cast<const wchar_t*>(nullptr)}) {
        SetEnvironmentVariableW(L"USERPROFILE", profile_value);
        EXPECT_EQ(backup_folder(), backups());
        const std::wstring file = export_registry_backup(key.path());
        EXPECT_EQ(folder_of(file), backups());
        EXPECT_TRUE(path_exists(file));
        DeleteFileW(file.c_str());
    }
}

TEST_F(BackupExportTest, ProfileWinsOverHomeDriveAndPath) {
    SetEnvironmentVariableW(L"HOMEDRIVE", L"Q:");
    SetEnvironmentVariableW(L"HOMEPATH", L"\\elsewhere");
    EXPECT_EQ(backup_folder(), backups());
}

TEST_F(BackupExportTest, NoHomeFolderAtAllFailsReadably) {
    TestKey key = TestKey::under_current_user(L"BackupNoHome");
    SetEnvironmentVariableW(L"USERPROFILE", nullptr);
    SetEnvironmentVariableW(L"HOMEPATH", L"\\only\\half");
    EXPECT_THROW(backup_folder(), AppError);
    try {
        export_registry_backup(key.path());
        FAIL() << "export without a home folder succeeded";
    } catch (const AppError& error) {
        EXPECT_NE(error.message().find(L"USERPROFILE"), std::wstring::npos);
    }
}

TEST_F(BackupExportTest, AFileInTheFoldersWayFailsReadably) {
    TestKey key = TestKey::under_current_user(L"BackupFileInTheWay");
    const std::wstring file_as_profile = profile() + L"\\profile.txt";
    write_bytes(file_as_profile, "not a folder");
    write_bytes(profile() + L"\\Desktop", "not a folder either");

    for (const std::wstring& home : {file_as_profile, profile()}) {
        use_profile(home);
        try {
            export_registry_backup(key.path());
            ADD_FAILURE() << "export succeeded although a file is in the way";
        } catch (const SystemError& error) {
            EXPECT_NE(error.code(), 0u);
            EXPECT_NE(error.message().find(home), std::wstring::npos) << "message names no folder";
        }
    }
    EXPECT_EQ(read_bytes(file_as_profile), "not a folder");
}

TEST(RunProcess, CapturesLargeOutputOnBothStreamsAndTheExitCode) {
    TemporaryFolder folder(L"output");
    std::string content;
    for (int line = 0; content.size() < 100 * 1024; ++line)
        content += "line " + std::to_string(line) + " of the text written twice\r\n";
    const std::wstring source = folder.path() + L"\\lines.txt";
    write_bytes(source, content);
    const std::wstring shell = system_folder() + L"\\cmd.exe";

    const std::vector<std::wstring> command = {shell,  L"/c",   L"type", source,  L"&",  L"type",
                                               source, L"1>&2", L"&",    L"exit", L"/b", L"7"};
    // With room for all of it, all of it arrives.
    ProcessLimits roomy;
    roomy.max_output_bytes = 1024 * 1024;
    ProcessResult result = run_process_or_abort(shell, command, roomy);

    EXPECT_EQ(result.exit_code, 7u);
    EXPECT_FALSE(result.output_cut);
    const std::wstring expected(content.begin(), content.end());
    EXPECT_TRUE(result.standard_output == expected)
        << "stdout: " << result.standard_output.size() << " characters";
    EXPECT_TRUE(result.standard_error == expected)
        << "stderr: " << result.standard_error.size() << " characters";

    // By default each stream keeps its first 64 KB; the rest is drained and dropped.
    ProcessResult capped = run_process_or_abort(shell, command);
    EXPECT_EQ(capped.exit_code, 7u);
    EXPECT_TRUE(capped.output_cut);
    EXPECT_TRUE(capped.standard_output == expected.substr(0, MAX_KEPT_OUTPUT_BYTES));
    EXPECT_TRUE(capped.standard_error == expected.substr(0, MAX_KEPT_OUTPUT_BYTES));
}

struct OutputCase {
    std::vector<std::wstring> command; // after the shell's own path
    std::wstring expected_output;
};

// The shell writes UTF-16 with "/u" and the OEM code page without it.
TEST(RunProcess, ReadsUtf16AndOemOutputAsText) {
    const std::wstring shell = system_folder() + L"\\cmd.exe";
    const std::vector<OutputCase> cases{
        {{L"/u", L"/c", L"echo", L"Gr\u00fc\u00dfe", L"\u041f\u0440\u0438\u0432\u0435\u0442",
          L"\u4e16\u754c"},
         L"Gr\u00fc\u00dfe \u041f\u0440\u0438\u0432\u0435\u0442 \u4e16\u754c\r\n"},
        {{L"/u", L"/c", L"echo", L"\u041f\u0440\u0438\u0432\u0435\u0442"},
         L"\u041f\u0440\u0438\u0432\u0435\u0442\r\n"},
        // A leading byte order mark is not part of the text.
        {{L"/u", L"/c", L"echo", L"\ufeffmarked"}, L"marked\r\n"},
        {{L"/c", L"echo", L"Gr\u00fc\u00dfe"}, L"Gr\u00fc\u00dfe\r\n"},
        {{L"/c", L"echo", L"12"}, L"12\r\n"},
    };
    for (const auto& test : cases) {
        std::vector<std::wstring> arguments{shell};
        arguments.insert(arguments.end(), test.command.begin(), test.command.end());
        ProcessResult result = run_process_or_abort(shell, arguments);
        EXPECT_EQ(result.exit_code, 0u);
        EXPECT_EQ(result.standard_output, test.expected_output);
        EXPECT_EQ(result.standard_error, L"");
    }
}

TEST(RunProcess, ProgramThatDoesNotExistFailsToStart) {
    const std::wstring missing = system_folder() + L"\\dorvanel-no-such-tool.exe";
    try {
        run_process(missing, {missing});
        FAIL() << "a missing program started";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code(), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
        EXPECT_NE(error.message().find(missing), std::wstring::npos);
    }
}

TEST(RunProcess, ExitCodeAndOutputOfTheRegTool) {
    TestKey key = TestKey::under_current_user(L"BackupToolOutput");
    key.set_text(L"Greeting", L"Gr\u00fc\u00dfe");
    const std::wstring tool = system_folder() + L"\\reg.exe";

    ProcessResult found = run_process_or_abort(tool, {tool, L"query", L"HKCU\\" + key.subkey()});
    EXPECT_EQ(found.exit_code, 0u);
    EXPECT_NE(found.standard_output.find(L"Gr\u00fc\u00dfe"), std::wstring::npos)
        << "output read in the wrong code page";

    ProcessResult missing =
        run_process_or_abort(tool, {tool, L"query", L"HKCU\\" + key.subkey() + L"\\Missing"});
    EXPECT_NE(missing.exit_code, 0u);
    EXPECT_FALSE((missing.standard_error + missing.standard_output).empty());
}

std::vector<std::wstring> split_by_the_system(const std::wstring& command_line) {
    int count = 0;
    wchar_t** parts = CommandLineToArgvW(command_line.c_str(), &count);
    std::vector<std::wstring> arguments(parts, parts + count);
    LocalFree(parts);
    return arguments;
}

TEST(CommandLine, TheSystemSplitsItBackIntoTheSameArguments) {
    const std::vector<std::vector<std::wstring>> cases{
        {L"C:\\tool.exe", L"export", L"HKCU\\Software\\Key", L"/y"},
        {L"C:\\tool.exe", L"a b", L"", L"c\td", L"\"", L"say \"hi\""},
        {L"C:\\tool.exe", L"C:\\My Folder\\", L"C:\\My Folder\\\\", L"trailing\\"},
        {L"C:\\tool.exe", L"a\\\"b", L"a\\\\\"b", L"a\\\\b c", L"\\\\server\\share x\\"},
        {L"C:\\Program Files\\tool.exe", L"Caf\u00e9 \u00fcber", L"\"\"", L"\\\""},
    };
    for (const auto& arguments : cases)
        EXPECT_EQ(split_by_the_system(build_command_line(arguments)), arguments);
}

} // namespace
